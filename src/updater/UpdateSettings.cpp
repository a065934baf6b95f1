// SPDX-License-Identifier: GPL-3.0-or-later
#include "updater/UpdateSettings.h"

#include <limits>

namespace UpdateSettings {

// Turns the entries of the info map into values the updater can use, and decides which addresses
// it may contact. An entry is first read as text, then checked as a feed address or parsed as a
// whole number. Redirect targets go through the same address check as the setting, so a change to
// it affects both. The functions keep no state and report bad input through an empty optional,
// false or 0.
std::optional<QString> text(const QVariantMap &info, const QString &key)
{
    const auto it = info.constFind(key);
    // The stored type must be a string, not merely convertible to one: an integer 42 counts as
    // missing instead of becoming "42".
    if (it == info.constEnd() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

std::optional<QUrl> acceptedFeedURL(const QString &setting)
{
    if (setting.isEmpty())
        return std::nullopt;
    // Strict parsing rejects a malformed address where the default mode would try to repair it.
    const QUrl url(setting, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    if (scheme.isEmpty() || host.isEmpty())
        return std::nullopt;
    if (scheme == QLatin1String("https"))
        return url;
    if (scheme == QLatin1String("http") &&
        (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1")))
        return url;
    return std::nullopt;
}

bool acceptedRedirect(const QUrl &from, const QUrl &to)
{
    const bool fromHttps = from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const bool toHttps = to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (fromHttps && !toHttps)
        return false;
    // Passed fully encoded because acceptedFeedURL parses strictly and would refuse a raw space.
    return acceptedFeedURL(to.toString(QUrl::FullyEncoded)).has_value();
}

qint64 wholeNumber(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return 0;
    // Accumulate towards the negative side so that the smallest 64-bit value fits as well.
    qint64 value = 0;
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return 0;
        const int digit = c - u'0';
        // Tests for overflow before multiplying. Division truncates towards zero, so the bound is
        // exact: with value at -922337203685477580, digit 8 gives the minimum and passes, while
        // digit 9 has the bound -922337203685477579 and returns 0.
        if (value < (min + digit) / 10)
            return 0;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so 9223372036854775808 without a minus gives 0;
        // negating it would overflow.
        if (value == min)
            return 0;
        return -value;
    }
    return value;
}

QUrl downloadPage(const QUrl &feedURL, const QString &appID, const QString &version)
{
    QString path = feedURL.path(QUrl::FullyEncoded);
    // Drops trailing slashes so that the last segment counts as the feed itself: /updates/feed/
    // and /updates/feed both give /updates/. A lone "/" is kept.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    path = slash < 0 ? QStringLiteral("/") : path.left(slash + 1);
    // Encoding the ID keeps a slash in it from adding a path segment.
    path += QStringLiteral("apps/") + QString::fromLatin1(QUrl::toPercentEncoding(appID)) + u'/';

    QUrl page = feedURL;
    // Tolerant mode takes the %XX sequences as already encoded; decoded mode would encode their
    // percent signs again.
    page.setPath(path, QUrl::TolerantMode);
    const QString value = appID + u':' + version;
    // Replaces any query of the feed address. The colon is left readable, while characters such as
    // & and + are encoded and cannot split the value.
    page.setQuery(QStringLiteral("installed=") +
                      QString::fromLatin1(QUrl::toPercentEncoding(value, ":")),
                  QUrl::TolerantMode);
    return page;
}

} // namespace UpdateSettings
