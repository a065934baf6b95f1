// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RowDate.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <memory>

namespace {

QString toQString(const icu::UnicodeString &s)
{
    // Both sides hold UTF-16, so the units are copied as they are. The length is passed because
    // ICU's buffer need not end in a null.
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

icu::Locale icuLocale(const QLocale &locale)
{
    return icu::Locale(locale.name().toLatin1().constData());
}

icu::UnicodeString bestPattern(const icu::Locale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator)
        return icu::UnicodeString(u"d MMM HH:mm");
    // The "j" lets the locale choose between a 12-hour and a 24-hour clock.
    const icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString(u"dMMMjmm"), status);
    if (U_FAILURE(status))
        return icu::UnicodeString(u"d MMM HH:mm");
    return pattern;
}

struct Formatter {
    QString localeName;
    std::unique_ptr<icu::SimpleDateFormat> format;
};

icu::SimpleDateFormat *formatterFor(const QLocale &locale)
{
    static Formatter cached;
    // One formatter is kept, so calls that alternate between two locales rebuild it each time.
    if (!cached.format || cached.localeName != locale.name()) {
        const icu::Locale icu = icuLocale(locale);
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::SimpleDateFormat>(bestPattern(icu), icu, status);
        // Returning before the assignment leaves the previous formatter in place, and the next
        // call tries again.
        if (U_FAILURE(status))
            return nullptr;
        cached = {locale.name(), std::move(format)};
    }
    // The cache keeps ownership: the pointer holds only until a call with another locale replaces
    // the formatter.
    return cached.format.get();
}

} // namespace

namespace RowDate {

QString pattern(const QLocale &locale)
{
    return toQString(bestPattern(icuLocale(locale)));
}

QString format(const QDateTime &time, const QLocale &locale)
{
    if (!time.isValid())
        return {};
    icu::SimpleDateFormat *formatter = formatterFor(locale);
    if (!formatter)
        return QLocale(locale).toString(time, QLocale::ShortFormat);
    icu::UnicodeString out;
    // UDate also counts milliseconds since the epoch. The text comes out in ICU's default time
    // zone, whatever zone `time` carries.
    formatter->format(UDate(time.toMSecsSinceEpoch()), out);
    return toQString(out);
}

} // namespace RowDate
