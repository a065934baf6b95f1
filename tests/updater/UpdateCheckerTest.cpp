// SPDX-License-Identifier: GPL-3.0-or-later
#include "CheckerOutcomes.h"
#include "TestEnvironment.h"
#include "TestTls.h"

#include <QJsonDocument>

// The way to the feed: the address, the transfers and their limits, the signature and the key.
class UpdateCheckerTest : public QObject {
    Q_OBJECT

private slots:
    // The expected texts are the Vietnamese keys themselves.
    void initTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }
    // Runs after each row, while initTestCase() runs only once, so a language switched by one row
    // can't leak into the texts the next row compares.
    void cleanup() { Lang::shared().setChoice(AppLanguage::Vi); }

    void outcomes_data()
    {
        // The columns must exist before the first newRow(), and the values streamed into a row
        // must match them in order and exact type. That is why rows wrap their values, as in
        // Expected(primed), and pass QString() for an empty text.
        outcomeColumns();

        const auto vi = AppLanguage::Vi;
        const Expected none;

        QTest::newRow("no feed address")
            << Prepare([](Setup &s) { s.info.remove(QStringLiteral("TovUpdateFeedURL")); }) << false
            << true << vi << none << noAddress << 0 << 0;
        QTest::newRow("nothing listening") << Prepare([](Setup &s) { s.serverDown = true; }) << true
                                           << true << vi << Expected(primed) << failed << 0 << 0;
        // A feed that can't be fetched expects `primed` and a message starting with `failed`. The
        // closing 1 and 0 go with one request for the feed and none for the signature.
        QTest::newRow("feed 404") << Prepare([](Setup &s) { s.feedStatus = 404; }) << true << true
                                  << vi << Expected(primed)
                                  << failed + QStringLiteral("HTTP 404 Not Found") << 1 << 0;
        QTest::newRow("feed 500") << Prepare([](Setup &s) { s.feedStatus = 500; }) << true << true
                                  << vi << Expected(primed)
                                  << failed + QStringLiteral("HTTP 500 Internal Server Error") << 1
                                  << 0;
        // Unlike a 404 for the feed, a 404 for the signature counts as a failed proof rather than
        // a failed transfer: the row expects `none` and the untrusted text.
        QTest::newRow("signature 404 is untrusted")
            << Prepare([](Setup &s) { s.signatureStatus = 404; }) << true << true << vi << none
            << untrusted << 1 << 1;
        // The 8000 ms delay is eight times the 1 s timeout, so the timeout ends the transfer
        // first. A signature that comes too late is expected to be a failure, not a sign of
        // distrust.
        QTest::newRow("signature times out") << Prepare([](Setup &s) {
            s.timeout = 1s;
            s.signatureDelayMs = 8000;
        }) << true << true << vi << Expected(primed)
                                             << failed + QStringLiteral("hết thời gian chờ kết nối")
                                             << 1 << 1;
        // A server that never stops sending must neither fill the memory nor keep the check alive.
        QTest::newRow("endless feed")
            << Prepare([](Setup &s) { s.feedEndless = TestHttpServer::Endless::Flood; }) << true
            << true << vi << Expected(primed) << failed + tooLarge << 1 << 0;
        // Spaces before a JSON document are legal, so only the size can fail this feed: 5 * 1024 *
        // 1024 = 5242880 bytes of padding plus the feed itself.
        QTest::newRow("feed over the size limit")
            << Prepare([](Setup &s) { s.feed = QByteArray(5 * 1024 * 1024, ' ') + defaultFeed; })
            << true << true << vi << Expected(primed) << failed + tooLarge << 1 << 0;
        QTest::newRow("feed of 50 MB")
            << Prepare([](Setup &s) { s.feed = QByteArray(50 * 1024 * 1024, ' ') + defaultFeed; })
            << true << true << vi << Expected(primed) << failed + tooLarge << 1 << 0;
        // The announced length is never reached, so the half that did arrive must not go on to the
        // signature step, where it would be reported as untrusted.
        QTest::newRow("feed server closes mid-body")
            << Prepare([](Setup &s) { s.feedCutMidBody = true; }) << true << true << vi
            << Expected(primed) << failed << 1 << 0;
        QTest::newRow("endless signature")
            << Prepare([](Setup &s) { s.signatureEndless = TestHttpServer::Endless::Flood; })
            << true << true << vi << Expected(primed) << failed + tooLarge << 1 << 1;
        QTest::newRow("signature over the size limit") << Prepare([](Setup &s) {
            // The file starts with a valid signature: 64 bytes make 88 Base64 characters, plus a
            // line feed. With 8192 spaces it is 8281 bytes long, and the size alone is expected to
            // fail it, before its content is judged.
            s.signature = s.keys.signatureFile(s.feed) + QByteArray(8192, ' ');
        }) << true << true << vi << Expected(primed) << failed + tooLarge
                                                       << 1 << 1;
        QTest::newRow("feed trickling past the deadline")
            << Prepare([](Setup &s) {
                   s.feedEndless = TestHttpServer::Endless::Trickle;
                   // The deadline below lies well inside this timeout, so the expected timeout
                   // text has to come from the limit on the whole check, even though bytes keep
                   // arriving.
                   s.timeout = 5s;
                   s.deadline = 1500ms;
               })
            << true << true << vi << Expected(primed)
            << failed + QStringLiteral("hết thời gian chờ kết nối") << 1 << 0;
        // A fresh key pair signs the very same feed, so the signature is well formed and has the
        // right length; only the key is wrong.
        QTest::newRow("signature by another key")
            << Prepare([](Setup &s) { s.signature = TestKeys::make().signatureFile(s.feed); })
            << true << true << vi << none << untrusted << 1 << 1;
        QTest::newRow("signature over a reformatted body") << Prepare([](Setup &s) {
            // Same data, other bytes: the signature covers the body exactly as served, not its
            // parsed content. The row needs a feed that isn't already in compact form.
            const QByteArray compact =
                QJsonDocument::fromJson(s.feed).toJson(QJsonDocument::Compact);
            s.signature = s.keys.signatureFile(compact);
        }) << true << true << vi << none << untrusted << 1 << 1;
        QTest::newRow("signature with a space inside") << Prepare([](Setup &s) {
            QByteArray b64 = s.keys.sign(s.feed).toBase64();
            // Qt's default Base64 decoding skips characters outside the alphabet and would still
            // yield the right 64 bytes. The expected refusal therefore calls for strict decoding.
            s.signature = b64.insert(30, ' ');
        }) << true << true << vi << none << untrusted << 1
                                                       << 1;
        // 63 bytes encode to 84 characters without padding, which is faultless Base64, so only a
        // check of the decoded length can refuse it.
        QTest::newRow("signature of 63 bytes")
            << Prepare([](Setup &s) { s.signature = s.keys.sign(s.feed).left(63).toBase64(); })
            << true << true << vi << none << untrusted << 1 << 1;
        // Together with the next row and the line feed that signatureFile() writes, this fixes
        // which endings are accepted: LF, CRLF or none.
        QTest::newRow("signature ending in CRLF")
            << Prepare([](Setup &s) { s.signature = s.keys.sign(s.feed).toBase64() + "\r\n"; })
            << false << true << vi << Expected(newest) << QString() << 1 << 1;
        QTest::newRow("signature without line end")
            << Prepare([](Setup &s) { s.signature = s.keys.sign(s.feed).toBase64(); }) << false
            << true << vi << Expected(newest) << QString() << 1 << 1;
        // Without a usable key no signature could be verified, so the feed is requested but the
        // signature is not: 1 and 0. The malformed keys below expect the same.
        QTest::newRow("key missing")
            << Prepare([](Setup &s) { s.info.remove(QStringLiteral("TovUpdatePublicKey")); })
            << false << true << vi << none << untrusted << 1 << 0;
        // Keys of 31, 32 and 33 bytes all encode to 44 characters, differing only in padding, so
        // the length of the text can't tell them apart; the decoded length must be checked.
        QTest::newRow("key of 31 bytes") << Prepare([](Setup &s) {
            setKey(s, QString::fromLatin1(s.keys.publicKey.left(31).toBase64()));
        }) << false << true << vi << none << untrusted
                                         << 1 << 0;
        QTest::newRow("key of 33 bytes") << Prepare([](Setup &s) {
            setKey(s, QString::fromLatin1((s.keys.publicKey + 'x').toBase64()));
        }) << false << true << vi << none << untrusted
                                         << 1 << 0;
        QTest::newRow("key with a line break inside") << Prepare([](Setup &s) {
            const QString key = s.keys.publicKeyBase64();
            // Splits the 44 characters into 22 and 22. White space is tolerated around a key, as
            // the next row shows, but not within it.
            setKey(s, key.left(22) + u'\n' + key.mid(22));
        }) << false << true << vi << none << untrusted << 1
                                                      << 0;
        QTest::newRow("key with spaces and a line break around") << Prepare([](Setup &s) {
            setKey(s, QStringLiteral("  ") + s.keys.publicKeyBase64() + QStringLiteral("\r\n"));
        }) << false << true << vi << Expected(newest) << QString()
                                                                 << 1 << 1;
        // Both things are wrong here, and the untrusted text must win: a body is not to be parsed
        // before its signature has been verified.
        QTest::newRow("untrusted before decoding") << Prepare([](Setup &s) {
            s.feed = "not json";
            s.signatureStatus = 404;
        }) << true << true << vi << none << untrusted
                                                   << 1 << 1;
    }

    void outcomes() { runOutcome(); }

    // Each hop of a redirect must be an address the feed itself could have: https, or plain http
    // on this machine, and never plain http after https.
    void redirects_data()
    {
        QTest::addColumn<bool>("tls");        // the feed's own server speaks https
        QTest::addColumn<QString>("hopHost"); // where it redirects to
        QTest::addColumn<bool>("hopTls");
        QTest::addColumn<bool>("followed");

        QTest::newRow("http to http on another host") << false << "127.0.0.2" << false << false;
        QTest::newRow("http to http on this machine") << false << "127.0.0.1" << false << true;
        QTest::newRow("https to http on this machine") << true << "127.0.0.1" << false << false;
        QTest::newRow("https to https") << true << "127.0.0.1" << true << true;
    }

    void redirects()
    {
        QFETCH(bool, tls);
        QFETCH(QString, hopHost);
        QFETCH(bool, hopTls);
        QFETCH(bool, followed);
        const std::optional<QSslConfiguration> certificate = TestTls::serverConfiguration();
        // Only the rows that need TLS are skipped; the two plain http rows run without a
        // certificate.
        if ((tls || hopTls) && !certificate)
            QSKIP("no TLS here: the openssl tool or Qt's TLS backend is missing");

        TestHttpServer hop;
        // The hop must listen before the redirect is built, because its port is picked by listen()
        // and goes into hop.url().
        hop.listen(hopHost, hopTls ? certificate : std::nullopt);
        hop.setRoute(feedPath, {200, defaultFeed});
        TestHttpServer server;
        server.listen(QStringLiteral("127.0.0.1"), tls ? certificate : std::nullopt);
        TestKeys keys = TestKeys::make();
        TestHttpServer::Route redirect;
        redirect.location = hop.url(feedPath).toEncoded();
        server.setRoute(feedPath, redirect);
        // The signature is served beside the original address only. A followed redirect of the
        // feed must not move the place where its signature is looked up.
        server.setRoute(signaturePath, {200, keys.signatureFile(defaultFeed)});

        const QString refused = failed +
                                QStringLiteral("Máy chủ chuyển hướng đến địa chỉ không an toàn: ") +
                                hop.url(feedPath).toDisplayString();
        // Has to be registered before the check runs, and only for refused rows: QTest fails a
        // test whose expected message never arrives.
        if (!followed) {
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^redirect refused: ")));
        }
        UpdateChecker checker(testInfo(server, keys));
        QVERIFY(runCheck(checker, true));

        QCOMPARE(server.requests(feedPath), 1);
        if (followed) {
            QCOMPARE(checker.available(), Expected(newest));
            QCOMPARE(checker.message(), std::optional<QString>());
            QCOMPARE(hop.requests(feedPath), 1);
            QCOMPARE(server.requests(signaturePath), 1);
        } else {
            QCOMPARE(checker.available(), Expected());
            QCOMPARE(checker.message(), std::optional<QString>(refused));
            // Counts connections rather than requests: a refused address must not even be
            // contacted. Both refused rows have a plain http hop, so no failed handshake could
            // hide an attempt.
            QCOMPARE(hop.connections(), 0);
            QCOMPARE(server.requests(signaturePath), 0);
        }
    }
};

QUILLON_TEST_MAIN(UpdateCheckerTest)
#include "UpdateCheckerTest.moc"
