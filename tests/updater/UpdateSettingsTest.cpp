#include "TestEnvironment.h"
#include "TestKeys.h"
#include "updater/FeedTrust.h"
#include "updater/UpdateChecker.h"

#include <limits>

namespace {

const QString feedKey = QStringLiteral("TovUpdateFeedURL");
const QString nameKey = QStringLiteral("CFBundleName");
const QString versionKey = QStringLiteral("CFBundleShortVersionString");
const QString buildKey = QStringLiteral("CFBundleVersion");

// An info map holding `value` under `key`; an invalid QVariant leaves the key out.
QVariantMap infoWith(const QString &key, const QVariant &value)
{
    QVariantMap info;
    if (value.isValid())
        info.insert(key, value);
    return info;
}

QByteArray repeated(char byte, int count)
{
    return QByteArray(count, byte);
}

} // namespace

class UpdateSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void feedURL_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<QString>("expected"); // empty: no feed address

        const QString https = QStringLiteral("https://example.com/updates/feed.json");
        QTest::newRow("absent") << QVariant() << QString();
        QTest::newRow("empty") << QVariant(QString()) << QString();
        QTest::newRow("not text") << QVariant(42) << QString();
        QTest::newRow("unparsable") << QVariant(QStringLiteral("https://exa mple.com/f")) << QString();
        QTest::newRow("no scheme") << QVariant(QStringLiteral("//example.com/feed.json")) << QString();
        QTest::newRow("plain words") << QVariant(QStringLiteral("feed.json")) << QString();
        QTest::newRow("https") << QVariant(https) << https;
        QTest::newRow("https capitals")
            << QVariant(QStringLiteral("HTTPS://Example.COM/Updates/Feed.json"))
            << QStringLiteral("https://example.com/Updates/Feed.json");
        QTest::newRow("https with port and query")
            << QVariant(QStringLiteral("https://example.com:8443/f.json?channel=beta"))
            << QStringLiteral("https://example.com:8443/f.json?channel=beta");
        QTest::newRow("https without host") << QVariant(QStringLiteral("https:///feed.json")) << QString();
        QTest::newRow("https opaque") << QVariant(QStringLiteral("https:feed.json")) << QString();
        QTest::newRow("http localhost")
            << QVariant(QStringLiteral("http://localhost/feed.json"))
            << QStringLiteral("http://localhost/feed.json");
        QTest::newRow("http LOCALHOST any port")
            << QVariant(QStringLiteral("HTTP://LOCALHOST:9/feed.json"))
            << QStringLiteral("http://localhost:9/feed.json");
        QTest::newRow("http loopback with port")
            << QVariant(QStringLiteral("http://127.0.0.1:8080/u/feed.json"))
            << QStringLiteral("http://127.0.0.1:8080/u/feed.json");
        QTest::newRow("http other host") << QVariant(QStringLiteral("http://example.com/feed.json")) << QString();
        QTest::newRow("http other loopback") << QVariant(QStringLiteral("http://127.0.0.2/feed.json")) << QString();
        QTest::newRow("http ipv6 loopback") << QVariant(QStringLiteral("http://[::1]/feed.json")) << QString();
        QTest::newRow("http localhost suffix")
            << QVariant(QStringLiteral("http://localhost.example.com/feed.json")) << QString();
        QTest::newRow("ftp") << QVariant(QStringLiteral("ftp://example.com/feed.json")) << QString();
        QTest::newRow("file") << QVariant(QStringLiteral("file:///tmp/feed.json")) << QString();
        QTest::newRow("file with host") << QVariant(QStringLiteral("file://localhost/tmp/feed.json")) << QString();
    }

    void feedURL()
    {
        QFETCH(QVariant, setting);
        QFETCH(QString, expected);
        const UpdateChecker checker(infoWith(feedKey, setting));
        const auto url = checker.feedURL();
        QCOMPARE(url.has_value(), !expected.isEmpty());
        if (url)
            QCOMPARE(url->toString(), expected);
        // Without a feed there is no download page either.
        QCOMPARE(checker.downloadPageURL().has_value(), !expected.isEmpty());
    }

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
        QTest::newRow("smallest") << QVariant(QStringLiteral("-9223372036854775808")) << min;
        QTest::newRow("beyond largest") << QVariant(QStringLiteral("9223372036854775808")) << qint64(0);
        QTest::newRow("beyond smallest") << QVariant(QStringLiteral("-9223372036854775809")) << qint64(0);
        QTest::newRow("far beyond") << QVariant(QStringLiteral("123456789012345678901234567890")) << qint64(0);
        QTest::newRow("empty") << QVariant(QString()) << qint64(0);
        QTest::newRow("fraction") << QVariant(QStringLiteral("1.2")) << qint64(0);
        QTest::newRow("dotted") << QVariant(QStringLiteral("1.0.3")) << qint64(0);
        QTest::newRow("leading space") << QVariant(QStringLiteral(" 42")) << qint64(0);
        QTest::newRow("trailing line feed") << QVariant(QStringLiteral("42\n")) << qint64(0);
        QTest::newRow("lone plus") << QVariant(QStringLiteral("+")) << qint64(0);
        QTest::newRow("lone minus") << QVariant(QStringLiteral("-")) << qint64(0);
        QTest::newRow("two signs") << QVariant(QStringLiteral("+-4")) << qint64(0);
        QTest::newRow("hex") << QVariant(QStringLiteral("0x10")) << qint64(0);
        QTest::newRow("arabic-indic digits") << QVariant(QStringLiteral("\u0664\u0662")) << qint64(0);
        QTest::newRow("fullwidth digits") << QVariant(QStringLiteral("\uFF14\uFF12")) << qint64(0);
        QTest::newRow("absent") << QVariant() << qint64(0);
        QTest::newRow("number, not text") << QVariant(42) << qint64(0);
    }

    void currentBuild()
    {
        QFETCH(QVariant, setting);
        QFETCH(qint64, expected);
        QCOMPARE(UpdateChecker(infoWith(buildKey, setting)).currentBuild(), expected);
    }

    void names_data()
    {
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("version");
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("appID");
        QTest::addColumn<QString>("currentVersion");

        QTest::newRow("given") << QVariant(QStringLiteral("Quillon")) << QVariant(QStringLiteral("1.4"))
                               << QStringLiteral("Quillon") << QStringLiteral("quillon")
                               << QStringLiteral("1.4");
        QTest::newRow("missing") << QVariant() << QVariant() << QStringLiteral("Tov")
                                 << QStringLiteral("tov") << QStringLiteral("0");
        QTest::newRow("not text") << QVariant(7) << QVariant(1.4) << QStringLiteral("Tov")
                                  << QStringLiteral("tov") << QStringLiteral("0");
        QTest::newRow("vietnamese capitals")
            << QVariant(QStringLiteral("GHI CHÚ ĐẸP")) << QVariant(QStringLiteral("2.0"))
            << QStringLiteral("GHI CHÚ ĐẸP") << QStringLiteral("ghi chú đẹp") << QStringLiteral("2.0");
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
        QTEST(checker.appName(), "appName");
        QTEST(checker.appID(), "appID");
        QTEST(checker.currentVersion(), "currentVersion");
    }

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
        QTest::newRow("no name")
            << QStringLiteral("https://example.com/updates/feed.json") << QVariant() << v14
            << QStringLiteral("https://example.com/updates/apps/tov/?installed=tov:1.4");
        QTest::newRow("no version")
            << QStringLiteral("https://example.com/updates/feed.json") << quillon << QVariant()
            << QStringLiteral("https://example.com/updates/apps/quillon/?installed=quillon:0");
        QTest::newRow("feed at the root, query replaced")
            << QStringLiteral("https://example.com/feed.json?channel=beta") << quillon << v14
            << QStringLiteral("https://example.com/apps/quillon/?installed=quillon:1.4");
        QTest::newRow("local feed with port")
            << QStringLiteral("http://127.0.0.1:8080/a/b/feed.json") << quillon << v14
            << QStringLiteral("http://127.0.0.1:8080/a/b/apps/quillon/?installed=quillon:1.4");
        QTest::newRow("spaces and plus are encoded")
            << QStringLiteral("https://example.com/u/feed.json")
            << QVariant(QStringLiteral("My Notes")) << QVariant(QStringLiteral("2.0 beta+1&x=y"))
            << QStringLiteral("https://example.com/u/apps/my%20notes/"
                              "?installed=my%20notes:2.0%20beta%2B1%26x%3Dy");
        QTest::newRow("no feed address")
            << QString() << quillon << v14 << QString();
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
        if (!feed.isEmpty())
            info.insert(feedKey, feed);
        const UpdateChecker checker(info);
        const auto page = checker.downloadPageURL();
        QCOMPARE(page.has_value(), !expected.isEmpty());
        if (page) {
            QCOMPARE(page->toString(QUrl::FullyEncoded), expected);
            QCOMPARE(QUrlQuery(*page).queryItemValue(QStringLiteral("installed"), QUrl::FullyDecoded),
                     checker.appID() + u':' + checker.currentVersion());
        }

        // Opening goes through the opener exactly when there is a page.
        UpdateChecker opening(info);
        QList<QUrl> opened;
        opening.setUrlOpener([&opened](const QUrl &url) { opened.append(url); });
        opening.openDownloadPage();
        QCOMPARE(opened.size(), page ? 1 : 0);
        if (page)
            QCOMPARE(opened.first(), *page);
    }

    void base64_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("three bytes") << QByteArray("QUJD") << true << QByteArray("ABC");
        QTest::newRow("one pad") << QByteArray("QUI=") << true << QByteArray("AB");
        QTest::newRow("two pads") << QByteArray("QQ==") << true << QByteArray("A");
        QTest::newRow("empty") << QByteArray() << true << QByteArray();
        QTest::newRow("plus and slash") << QByteArray("+/v7") << true << QByteArray("\xfb\xfb\xfb");
        QTest::newRow("missing pad") << QByteArray("QUI") << false << QByteArray();
        QTest::newRow("missing two pads") << QByteArray("QQ") << false << QByteArray();
        QTest::newRow("surplus pad") << QByteArray("QUI==") << false << QByteArray();
        QTest::newRow("pad after full block") << QByteArray("QUJD=") << false << QByteArray();
        QTest::newRow("pad inside") << QByteArray("QU=I") << false << QByteArray();
        QTest::newRow("text after pad") << QByteArray("QUI=QUJD") << false << QByteArray();
        QTest::newRow("url-safe alphabet") << QByteArray("-_v7") << false << QByteArray();
        QTest::newRow("inner space") << QByteArray("QU JD") << false << QByteArray();
        QTest::newRow("inner line feed") << QByteArray("QU\nJD") << false << QByteArray();
        QTest::newRow("trailing line feed") << QByteArray("QUJD\n") << false << QByteArray();
        QTest::newRow("leading space") << QByteArray(" QUJD") << false << QByteArray();
        QTest::newRow("star") << QByteArray("QUJ*") << false << QByteArray();
        QTest::newRow("non-ascii") << QByteArray("QUJ\xc3\xa9") << false << QByteArray();
        // Some libsodium versions decode bytes of 0x80 and above as '/'.
        QTest::newRow("e-acute for two slashes") << QByteArray("QU\xc3\xa9") << false << QByteArray();
        QTest::newRow("high byte for slash") << QByteArray("+/v\xff") << false << QByteArray();
        QTest::newRow("stray bits before pad") << QByteArray("QR==") << false << QByteArray();
    }

    void base64()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        const auto decoded = FeedTrust::decodeBase64(text);
        QCOMPARE(decoded.has_value(), valid);
        if (decoded)
            QTEST(*decoded, "bytes");
    }

    void publicKey_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<QByteArray>("expected"); // empty: no key

        const QByteArray raw = repeated('\xfb', 32); // Base64 with '+' and '/'
        const QString text = QString::fromLatin1(raw.toBase64());
        QTest::newRow("plain") << QVariant(text) << raw;
        QTest::newRow("trailing line feed") << QVariant(text + u'\n') << raw;
        QTest::newRow("trailing CRLF") << QVariant(text + QStringLiteral("\r\n")) << raw;
        QTest::newRow("surrounding spaces") << QVariant(QStringLiteral("  ") + text + QStringLiteral(" \n")) << raw;
        QTest::newRow("line break inside") << QVariant(text.left(20) + u'\n' + text.mid(20)) << QByteArray();
        QTest::newRow("url-safe alphabet")
            << QVariant(QString(text).replace(u'+', u'-').replace(u'/', u'_')) << QByteArray();
        QTest::newRow("unpadded") << QVariant(text.chopped(1)) << QByteArray();
        QTest::newRow("31 bytes") << QVariant(QString::fromLatin1(repeated('k', 31).toBase64())) << QByteArray();
        QTest::newRow("33 bytes") << QVariant(QString::fromLatin1(repeated('k', 33).toBase64())) << QByteArray();
        QTest::newRow("empty") << QVariant(QString()) << QByteArray();
        QTest::newRow("only spaces") << QVariant(QStringLiteral(" \n ")) << QByteArray();
        QTest::newRow("not text") << QVariant(raw) << QByteArray();
        QTest::newRow("absent") << QVariant() << QByteArray();
    }

    void publicKey()
    {
        QFETCH(QVariant, setting);
        QFETCH(QByteArray, expected);
        const auto key = FeedTrust::publicKey(setting);
        QCOMPARE(key.has_value(), !expected.isEmpty());
        if (key)
            QCOMPARE(*key, expected);
    }

    void signatureURL_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("expected");

        QTest::newRow("file") << QStringLiteral("https://example.com/updates/feed.json")
                              << QStringLiteral("https://example.com/updates/feed.json.sig");
        QTest::newRow("query kept") << QStringLiteral("https://example.com/feed.json?c=beta")
                                    << QStringLiteral("https://example.com/feed.json.sig?c=beta");
        QTest::newRow("no extension") << QStringLiteral("http://127.0.0.1:9/feed")
                                      << QStringLiteral("http://127.0.0.1:9/feed.sig");
        QTest::newRow("folder") << QStringLiteral("https://example.com/updates/")
                                << QStringLiteral("https://example.com/updates.sig/");
        QTest::newRow("escaped name") << QStringLiteral("https://example.com/my%20feed.json")
                                      << QStringLiteral("https://example.com/my%20feed.json.sig");
    }

    void signatureURL()
    {
        QFETCH(QString, feed);
        QFETCH(QString, expected);
        QCOMPARE(FeedTrust::signatureURL(QUrl(feed)).toString(QUrl::FullyEncoded), expected);
    }

    void verify_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<bool>("trusted");

        QTest::newRow("bare") << 0 << true;
        QTest::newRow("line feed") << 1 << true;
        QTest::newRow("CRLF") << 2 << true;
        QTest::newRow("spaces around") << 3 << true;
        QTest::newRow("space inside") << 4 << false;
        QTest::newRow("invalid UTF-8 after") << 5 << false;
        QTest::newRow("63 bytes") << 6 << false;
        QTest::newRow("65 bytes") << 7 << false;
        QTest::newRow("other message") << 8 << false;
        QTest::newRow("other key") << 9 << false;
        QTest::newRow("empty") << 10 << false;
        QTest::newRow("byte order mark") << 11 << false;
    }

    void verify()
    {
        QFETCH(int, form);
        QFETCH(bool, trusted);
        const TestKeys keys = TestKeys::make();
        const QByteArray message = "{\"apps\": []}";
        const QByteArray signature = keys.sign(message);
        const QByteArray b64 = signature.toBase64();
        const QByteArray bodies[] = {
            b64,
            b64 + "\n",
            b64 + "\r\n",
            "  " + b64 + " \t\n",
            b64.left(40) + ' ' + b64.mid(40),
            b64 + "\n\xff",
            signature.left(63).toBase64(),
            (signature + 'x').toBase64(),
            keys.sign("{\"apps\":[]}").toBase64(),
            TestKeys::make().sign(message).toBase64(),
            QByteArray(),
            "\xef\xbb\xbf" + b64,
        };
        QCOMPARE(FeedTrust::verify(bodies[form], message, keys.publicKey), trusted);
    }
};

QUILLON_TEST_MAIN(UpdateSettingsTest)
#include "UpdateSettingsTest.moc"
