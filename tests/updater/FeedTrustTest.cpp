// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "TestKeys.h"
#include "updater/FeedTrust.h"

namespace {

QByteArray repeated(char byte, int count)
{
    return QByteArray(count, byte);
}

} // namespace

// The feed's signature: the key setting, the signature's address and the check itself.
class FeedTrustTest : public QObject {
    Q_OBJECT

private slots:
    // Rows for a strict decoder: standard alphabet, exact padding and no whitespace anywhere.
    // Surrounding whitespace is accepted only one level up, in the rows for the key setting and
    // the signature body.
    void base64_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("three bytes") << QByteArray("QUJD") << true << QByteArray("ABC");
        QTest::newRow("one pad") << QByteArray("QUI=") << true << QByteArray("AB");
        QTest::newRow("two pads") << QByteArray("QQ==") << true << QByteArray("A");
        // Empty text is a success with zero bytes, which is not the same as the empty optional of
        // a failure.
        QTest::newRow("empty") << QByteArray() << true << QByteArray();
        // Uses the two symbols that differ between the alphabets: the values 62, 63, 47 and 59
        // join to three bytes of 0xfb.
        QTest::newRow("plus and slash") << QByteArray("+/v7") << true << QByteArray("\xfb\xfb\xfb");
        // The three characters already hold both bytes of "AB"; only the padding is missing, and
        // that is enough to refuse them.
        QTest::newRow("missing pad") << QByteArray("QUI") << false << QByteArray();
        QTest::newRow("missing two pads") << QByteArray("QQ") << false << QByteArray();
        QTest::newRow("surplus pad") << QByteArray("QUI==") << false << QByteArray();
        QTest::newRow("pad after full block") << QByteArray("QUJD=") << false << QByteArray();
        QTest::newRow("pad inside") << QByteArray("QU=I") << false << QByteArray();
        QTest::newRow("text after pad") << QByteArray("QUI=QUJD") << false << QByteArray();
        // In the URL-safe alphabet this would be the same three bytes as "+/v7".
        QTest::newRow("url-safe alphabet") << QByteArray("-_v7") << false << QByteArray();
        QTest::newRow("inner space") << QByteArray("QU JD") << false << QByteArray();
        QTest::newRow("inner line feed") << QByteArray("QU\nJD") << false << QByteArray();
        QTest::newRow("trailing line feed") << QByteArray("QUJD\n") << false << QByteArray();
        QTest::newRow("leading space") << QByteArray(" QUJD") << false << QByteArray();
        QTest::newRow("star") << QByteArray("QUJ*") << false << QByteArray();
        QTest::newRow("non-ascii") << QByteArray("QUJ\xc3\xa9") << false << QByteArray();
        // Some libsodium versions decode bytes of 0x80 and above as '/'.
        QTest::newRow("e-acute for two slashes")
            << QByteArray("QU\xc3\xa9") << false << QByteArray();
        // Four bytes long, so the length looks right and only the check of the last byte can
        // refuse it.
        QTest::newRow("high byte for slash") << QByteArray("+/v\xff") << false << QByteArray();
        // "R" is 010001: its upper two bits complete the byte "A" and the lower four, 0001, are
        // left over. They must be zero, or "QQ==" and "QR==" would both stand for "A".
        QTest::newRow("stray bits before pad") << QByteArray("QR==") << false << QByteArray();
    }

    // The bytes column is compared only for valid rows; elsewhere it is just a filler.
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

        // 32 bytes give 44 characters with a single "=" at the end, which the row "unpadded" cuts
        // off.
        const QByteArray raw = repeated('\xfb', 32); // Base64 with '+' and '/'
        const QString text = QString::fromLatin1(raw.toBase64());
        QTest::newRow("plain") << QVariant(text) << raw;
        QTest::newRow("trailing line feed") << QVariant(text + u'\n') << raw;
        QTest::newRow("trailing CRLF") << QVariant(text + QStringLiteral("\r\n")) << raw;
        QTest::newRow("surrounding spaces")
            << QVariant(QStringLiteral("  ") + text + QStringLiteral(" \n")) << raw;
        // The break falls after 20 of the 44 characters, where trimming the ends cannot remove it.
        QTest::newRow("line break inside")
            << QVariant(text.left(20) + u'\n' + text.mid(20)) << QByteArray();
        QTest::newRow("url-safe alphabet")
            << QVariant(QString(text).replace(u'+', u'-').replace(u'/', u'_')) << QByteArray();
        QTest::newRow("unpadded") << QVariant(text.chopped(1)) << QByteArray();
        // Well-formed Base64 of a wrong key size. 31, 32 and 33 bytes all encode to 44 characters,
        // so only the decoded length tells them apart.
        QTest::newRow("31 bytes") << QVariant(QString::fromLatin1(repeated('k', 31).toBase64()))
                                  << QByteArray();
        QTest::newRow("33 bytes") << QVariant(QString::fromLatin1(repeated('k', 33).toBase64()))
                                  << QByteArray();
        QTest::newRow("empty") << QVariant(QString()) << QByteArray();
        QTest::newRow("only spaces") << QVariant(QStringLiteral(" \n ")) << QByteArray();
        // The variant holds a QByteArray here, not a string, and the 32 raw bytes must not be
        // taken as a key directly.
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
        // The suffix belongs to the path, so it goes in front of the query and the query stays
        // unchanged.
        QTest::newRow("query kept") << QStringLiteral("https://example.com/feed.json?c=beta")
                                    << QStringLiteral("https://example.com/feed.json.sig?c=beta");
        QTest::newRow("no extension") << QStringLiteral("http://127.0.0.1:9/feed")
                                      << QStringLiteral("http://127.0.0.1:9/feed.sig");
        // The trailing slash stays at the end and the suffix joins the last named part before it.
        QTest::newRow("folder") << QStringLiteral("https://example.com/updates/")
                                << QStringLiteral("https://example.com/updates.sig/");
        // The escape must survive as it is, neither decoded to a space nor escaped again to
        // "%2520".
        QTest::newRow("escaped name") << QStringLiteral("https://example.com/my%20feed.json")
                                      << QStringLiteral("https://example.com/my%20feed.json.sig");
    }

    void signatureURL()
    {
        QFETCH(QString, feed);
        QFETCH(QString, expected);
        // Fully encoded output keeps "%20" visible; the default form would print a space and hide
        // a difference in escaping.
        QCOMPARE(FeedTrust::signatureURL(QUrl(feed)).toString(QUrl::FullyEncoded), expected);
    }

    // `form` is an index into the bodies array in verify(). The signatures depend on keys made
    // during the test, so they cannot be built here; rows 0 to 11 and the twelve array entries
    // must be kept in the same order.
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
        // Valid Base64 on both sides of the required 64 bytes, made by cutting or extending a
        // genuine signature.
        QTest::newRow("63 bytes") << 6 << false;
        QTest::newRow("65 bytes") << 7 << false;
        // The signed text differs from the checked one by a single space after the colon. It is
        // the same JSON, yet it must fail: the signature covers the exact bytes, not their
        // meaning.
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
        // The order is fixed by the `form` numbers in verify_data(). The entry signed by a second
        // TestKeys::make() has the right message but the wrong key.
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

QUILLON_TEST_MAIN(FeedTrustTest)
#include "FeedTrustTest.moc"
