// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "TestKeys.h"
#include "updater/DownloadPage.h"
#include "updater/UpdateChecker.h"

#include <limits>

namespace {

// Data-driven tests of how UpdateChecker turns an info map into a feed address, a build number,
// names and a download page address, and of DownloadPage opening that page. Qt Test runs a test
// once per row of the slot with the same name plus `_data`, and each run builds its checker from a
// map that holds just that row's settings. No check is started: the tests read getters, and the
// last one also opens the page. The URL opener is shared by the whole process, so that test
// installs a recorder and removes it again within the same row.
const QString feedKey = QStringLiteral("TovUpdateFeedURL");
const QString nameKey = QStringLiteral("CFBundleName");
const QString versionKey = QStringLiteral("CFBundleShortVersionString");
const QString buildKey = QStringLiteral("CFBundleVersion");

// An info map holding `value` under `key`; an invalid QVariant leaves the key out.
QVariantMap infoWith(const QString &key, const QVariant &value)
{
    QVariantMap info;
    // `QVariant(QString())` is valid, so the "empty" rows do store the key, with an empty string.
    // Only a default `QVariant()` leaves it out.
    if (value.isValid())
        info.insert(key, value);
    return info;
}

} // namespace

// Qt Test pairs the slots by name. A test renamed without its `_data` partner would lose its rows,
// and its QFETCH calls would have nothing to read.
class UpdateSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void feedURL_data()
    {
        // A QVariant column lets a row hold a missing setting or one of the wrong type, which a
        // QString column could not express.
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<QString>("expected"); // empty: no feed address

        const QString https = QStringLiteral("https://example.com/updates/feed.json");
        QTest::newRow("absent") << QVariant() << QString();
        QTest::newRow("empty") << QVariant(QString()) << QString();
        QTest::newRow("not text") << QVariant(42) << QString();
        // The space sits in the host, where QUrl does not repair it as it would in a path, so the
        // whole address is invalid.
        QTest::newRow("unparsable")
            << QVariant(QStringLiteral("https://exa mple.com/f")) << QString();
        // This one has a host but no scheme, so a host alone is not enough.
        QTest::newRow("no scheme")
            << QVariant(QStringLiteral("//example.com/feed.json")) << QString();
        QTest::newRow("plain words") << QVariant(QStringLiteral("feed.json")) << QString();
        QTest::newRow("https") << QVariant(https) << https;
        // Scheme and host come back in lower case, while the path keeps its capitals because paths
        // can be case-sensitive.
        QTest::newRow("https capitals")
            << QVariant(QStringLiteral("HTTPS://Example.COM/Updates/Feed.json"))
            << QStringLiteral("https://example.com/Updates/Feed.json");
        QTest::newRow("https with port and query")
            << QVariant(QStringLiteral("https://example.com:8443/f.json?channel=beta"))
            << QStringLiteral("https://example.com:8443/f.json?channel=beta");
        // The third slash already starts the path, so the host is empty.
        QTest::newRow("https without host")
            << QVariant(QStringLiteral("https:///feed.json")) << QString();
        QTest::newRow("https opaque") << QVariant(QStringLiteral("https:feed.json")) << QString();
        QTest::newRow("http localhost") << QVariant(QStringLiteral("http://localhost/feed.json"))
                                        << QStringLiteral("http://localhost/feed.json");
        // The host must be compared after lower-casing, and the port plays no part in the
        // decision.
        QTest::newRow("http LOCALHOST any port")
            << QVariant(QStringLiteral("HTTP://LOCALHOST:9/feed.json"))
            << QStringLiteral("http://localhost:9/feed.json");
        QTest::newRow("http loopback with port")
            << QVariant(QStringLiteral("http://127.0.0.1:8080/u/feed.json"))
            << QStringLiteral("http://127.0.0.1:8080/u/feed.json");
        QTest::newRow("http other host")
            << QVariant(QStringLiteral("http://example.com/feed.json")) << QString();
        QTest::newRow("http other loopback")
            << QVariant(QStringLiteral("http://127.0.0.2/feed.json")) << QString();
        QTest::newRow("http ipv6 loopback")
            << QVariant(QStringLiteral("http://[::1]/feed.json")) << QString();
        // A prefix test for `localhost` would let this outside host through over plain http.
        QTest::newRow("http localhost suffix")
            << QVariant(QStringLiteral("http://localhost.example.com/feed.json")) << QString();
        QTest::newRow("ftp") << QVariant(QStringLiteral("ftp://example.com/feed.json"))
                             << QString();
        QTest::newRow("file") << QVariant(QStringLiteral("file:///tmp/feed.json")) << QString();
        // The host would pass for http, so this row shows that the scheme is checked as well.
        QTest::newRow("file with host")
            << QVariant(QStringLiteral("file://localhost/tmp/feed.json")) << QString();
    }

    void feedURL()
    {
        QFETCH(QVariant, setting);
        QFETCH(QString, expected);
        const UpdateChecker checker(infoWith(feedKey, setting));
        const auto url = checker.feedURL();
        // QCOMPARE leaves the function on a mismatch, so past this line a missing address means
        // that the row expects none.
        QCOMPARE(url.has_value(), !expected.isEmpty());
        if (url)
            QCOMPARE(url->toString(), expected);
        // Without a feed there is no download page either.
        QCOMPARE(checker.downloadPageURL().has_value(), !expected.isEmpty());
    }

    // Accepted text is one optional sign followed by ASCII digits, with a value that fits in
    // qint64. Anything else in the table yields 0 instead of an error or a partly read number.
    void currentBuild_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<qint64>("expected");

        const qint64 max = std::numeric_limits<qint64>::max();
        const qint64 min = std::numeric_limits<qint64>::min();
        QTest::newRow("plain") << QVariant(QStringLiteral("42")) << qint64(42);
        QTest::newRow("plus") << QVariant(QStringLiteral("+7")) << qint64(7);
        QTest::newRow("minus") << QVariant(QStringLiteral("-3")) << qint64(-3);
        QTest::newRow("leading zeros") << QVariant(QStringLiteral("007")) << qint64(7);
        QTest::newRow("largest") << QVariant(QStringLiteral("9223372036854775807")) << max;
        // The smallest value is one further from zero than the largest, so reading the digits as a
        // positive qint64 and negating afterwards would overflow here.
        QTest::newRow("smallest") << QVariant(QStringLiteral("-9223372036854775808")) << min;
        // One past the limit gives 0; the value is neither clamped to the largest number nor
        // wrapped to a negative one.
        QTest::newRow("beyond largest")
            << QVariant(QStringLiteral("9223372036854775808")) << qint64(0);
        QTest::newRow("beyond smallest")
            << QVariant(QStringLiteral("-9223372036854775809")) << qint64(0);
        QTest::newRow("far beyond")
            << QVariant(QStringLiteral("123456789012345678901234567890")) << qint64(0);
        QTest::newRow("empty") << QVariant(QString()) << qint64(0);
        // Digits before the dot are not used on their own: the result is 0, not 1.
        QTest::newRow("fraction") << QVariant(QStringLiteral("1.2")) << qint64(0);
        QTest::newRow("dotted") << QVariant(QStringLiteral("1.0.3")) << qint64(0);
        // White space is not trimmed, neither here nor for the line feed in the next row.
        QTest::newRow("leading space") << QVariant(QStringLiteral(" 42")) << qint64(0);
        QTest::newRow("trailing line feed") << QVariant(QStringLiteral("42\n")) << qint64(0);
        QTest::newRow("lone plus") << QVariant(QStringLiteral("+")) << qint64(0);
        QTest::newRow("lone minus") << QVariant(QStringLiteral("-")) << qint64(0);
        QTest::newRow("two signs") << QVariant(QStringLiteral("+-4")) << qint64(0);
        QTest::newRow("hex") << QVariant(QStringLiteral("0x10")) << qint64(0);
        // These characters are the digits 4 and 2 in another script. QChar::isDigit accepts them,
        // so that test alone would not be enough to reject them.
        QTest::newRow("arabic-indic digits")
            << QVariant(QStringLiteral("\u0664\u0662")) << qint64(0);
        QTest::newRow("fullwidth digits") << QVariant(QStringLiteral("\uFF14\uFF12")) << qint64(0);
        QTest::newRow("absent") << QVariant() << qint64(0);
        // Converted to text this would be "42" and parse, so the expected 0 shows that a number is
        // not converted.
        QTest::newRow("number, not text") << QVariant(42) << qint64(0);
    }

    void currentBuild()
    {
        QFETCH(QVariant, setting);
        QFETCH(qint64, expected);
        QCOMPARE(UpdateChecker(infoWith(buildKey, setting)).currentBuild(), expected);
    }

    // The ID is the lower-cased name in each row. A missing name falls back to "Tov" and a missing
    // version to "0", but a version that is present and empty stays empty, as the last row shows.
    void names_data()
    {
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("version");
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("appID");
        QTest::addColumn<QString>("currentVersion");

        QTest::newRow("given") << QVariant(QStringLiteral("Quillon"))
                               << QVariant(QStringLiteral("1.4")) << QStringLiteral("Quillon")
                               << QStringLiteral("quillon") << QStringLiteral("1.4");
        QTest::newRow("missing") << QVariant() << QVariant() << QStringLiteral("Tov")
                                 << QStringLiteral("tov") << QStringLiteral("0");
        // The double 1.4 could be converted to the text "1.4"; the expected "0" shows that a value
        // of another type counts as missing.
        QTest::newRow("not text") << QVariant(7) << QVariant(1.4) << QStringLiteral("Tov")
                                  << QStringLiteral("tov") << QStringLiteral("0");
        // Lower-casing has to cover letters outside ASCII, such as Đ and Ẹ. The space stays in the
        // ID, which is why the page address has to encode it.
        QTest::newRow("vietnamese capitals")
            << QVariant(QStringLiteral("GHI CHÚ ĐẸP")) << QVariant(QStringLiteral("2.0"))
            << QStringLiteral("GHI CHÚ ĐẸP") << QStringLiteral("ghi chú đẹp")
            << QStringLiteral("2.0");
        // Full lower-casing: a capital I with dot above becomes i plus a combining dot.
        QTest::newRow("dotted capital I")
            << QVariant(QStringLiteral("\u0130zmir")) << QVariant(QString())
            << QStringLiteral("\u0130zmir") << QStringLiteral("i\u0307zmir") << QString();
    }

    void names()
    {
        QFETCH(QVariant, name);
        QFETCH(QVariant, version);
        QVariantMap info = infoWith(nameKey, name);
        if (version.isValid())
            info.insert(versionKey, version);
        const UpdateChecker checker(info);
        // QTEST looks up the expected value by column name, so these three columns need no QFETCH.
        QTEST(checker.appName(), "appName");
        QTEST(checker.appID(), "appID");
        QTEST(checker.currentVersion(), "currentVersion");
    }

    // The last part of the feed path is replaced by `apps/<id>/` and the query by
    // `installed=<id>:<version>`. For example, `/updates/feed.json` with ID `quillon` and version
    // 1.4 becomes `/updates/apps/quillon/?installed=quillon:1.4`.
    void downloadPageURL_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("version");
        QTest::addColumn<QString>("expected");

        const QVariant quillon(QStringLiteral("Quillon"));
        const QVariant v14(QStringLiteral("1.4"));
        QTest::newRow("documented example")
            << QStringLiteral("https://example.com/updates/feed.json") << quillon << v14
            << QStringLiteral("https://example.com/updates/apps/quillon/?installed=quillon:1.4");
        QTest::newRow("no name") << QStringLiteral("https://example.com/updates/feed.json")
                                 << QVariant() << v14
                                 << QStringLiteral(
                                        "https://example.com/updates/apps/tov/?installed=tov:1.4");
        QTest::newRow("no version")
            << QStringLiteral("https://example.com/updates/feed.json") << quillon << QVariant()
            << QStringLiteral("https://example.com/updates/apps/quillon/?installed=quillon:0");
        // The feed's directory is just `/` here, and `channel=beta` must not carry over to the
        // page.
        QTest::newRow("feed at the root, query replaced")
            << QStringLiteral("https://example.com/feed.json?channel=beta") << quillon << v14
            << QStringLiteral("https://example.com/apps/quillon/?installed=quillon:1.4");
        QTest::newRow("local feed with port")
            << QStringLiteral("http://127.0.0.1:8080/a/b/feed.json") << quillon << v14
            << QStringLiteral("http://127.0.0.1:8080/a/b/apps/quillon/?installed=quillon:1.4");
        // Unencoded, `&` and `=` would start a second query item, and many servers read a bare `+`
        // in a query as a space.
        QTest::newRow("spaces and plus are encoded")
            << QStringLiteral("https://example.com/u/feed.json")
            << QVariant(QStringLiteral("My Notes")) << QVariant(QStringLiteral("2.0 beta+1&x=y"))
            << QStringLiteral("https://example.com/u/apps/my%20notes/"
                              "?installed=my%20notes:2.0%20beta%2B1%26x%3Dy");
        QTest::newRow("no feed address") << QString() << quillon << v14 << QString();
    }

    void downloadPageURL()
    {
        QFETCH(QString, feed);
        QFETCH(QVariant, name);
        QFETCH(QVariant, version);
        QFETCH(QString, expected);
        QVariantMap info = infoWith(nameKey, name);
        if (version.isValid())
            info.insert(versionKey, version);
        // An empty feed column stands for a missing key, not for a key with empty text.
        if (!feed.isEmpty())
            info.insert(feedKey, feed);
        const UpdateChecker checker(info);
        const auto page = checker.downloadPageURL();
        QCOMPARE(page.has_value(), !expected.isEmpty());
        if (page) {
            // The default format of toString would show `%20` as a space, so only the fully
            // encoded form reveals what is really in the address.
            QCOMPARE(page->toString(QUrl::FullyEncoded), expected);
            // Checks the round trip: decoding the item must give back ID and version unchanged,
            // for example `my notes:2.0 beta+1&x=y`.
            QCOMPARE(
                QUrlQuery(*page).queryItemValue(QStringLiteral("installed"), QUrl::FullyDecoded),
                checker.appID() + u':' + checker.currentVersion());
        }

        // Opening goes through the opener exactly when there is a page.
        UpdateChecker opening(info);
        QList<QUrl> opened;
        DownloadPage::setURLOpener([&opened](const QUrl &url) { opened.append(url); });
        DownloadPage::open(opening);
        // The recorder refers to the local `opened`, so it is removed before that list goes out of
        // scope, and before the comparisons below, which can leave the function early.
        DownloadPage::setURLOpener({});
        QCOMPARE(opened.size(), page ? 1 : 0);
        if (page)
            QCOMPARE(opened.first(), *page);
    }
};

QUILLON_TEST_MAIN(UpdateSettingsTest)
#include "UpdateSettingsTest.moc"
