// SPDX-License-Identifier: GPL-3.0-or-later
#include "CheckerOutcomes.h"
#include "TestEnvironment.h"

#include <QJsonDocument>

// The way to the feed: the address, the transfers and their limits, the signature and the key.
class UpdateCheckerTest : public QObject {
    Q_OBJECT

private slots:
    // The expected texts are the Vietnamese keys themselves.
    void initTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }
    void cleanup() { Lang::shared().setChoice(AppLanguage::Vi); }

    void outcomes_data()
    {
        outcomeColumns();

        const auto vi = AppLanguage::Vi;
        const Expected none;

        QTest::newRow("no feed address")
            << Prepare([](Setup &s) { s.info.remove(QStringLiteral("TovUpdateFeedURL")); }) << false
            << true << vi << none << noAddress << 0 << 0;
        QTest::newRow("nothing listening") << Prepare([](Setup &s) { s.serverDown = true; }) << true
                                           << true << vi << Expected(primed) << failed << 0 << 0;
        QTest::newRow("feed 404") << Prepare([](Setup &s) { s.feedStatus = 404; }) << true << true
                                  << vi << Expected(primed)
                                  << failed + QStringLiteral("HTTP 404 Not Found") << 1 << 0;
        QTest::newRow("feed 500") << Prepare([](Setup &s) { s.feedStatus = 500; }) << true << true
                                  << vi << Expected(primed)
                                  << failed + QStringLiteral("HTTP 500 Internal Server Error") << 1
                                  << 0;
        QTest::newRow("signature 404 is untrusted")
            << Prepare([](Setup &s) { s.signatureStatus = 404; }) << true << true << vi << none
            << untrusted << 1 << 1;
        QTest::newRow("signature times out") << Prepare([](Setup &s) {
            s.timeout = 1s;
            s.signatureDelayMs = 8000;
        }) << true << true << vi << Expected(primed)
                                             << failed + QStringLiteral("Connection timed out") << 1
                                             << 1;
        // A server that never stops sending must neither fill the memory nor keep the check alive.
        QTest::newRow("endless feed")
            << Prepare([](Setup &s) { s.feedEndless = TestHttpServer::Endless::Flood; }) << true
            << true << vi << Expected(primed) << failed + tooLarge << 1 << 0;
        QTest::newRow("feed over the size limit")
            << Prepare([](Setup &s) { s.feed = QByteArray(5 * 1024 * 1024, ' ') + defaultFeed; })
            << true << true << vi << Expected(primed) << failed + tooLarge << 1 << 0;
        QTest::newRow("feed of 50 MB")
            << Prepare([](Setup &s) { s.feed = QByteArray(50 * 1024 * 1024, ' ') + defaultFeed; })
            << true << true << vi << Expected(primed) << failed + tooLarge << 1 << 0;
        QTest::newRow("feed server closes mid-body")
            << Prepare([](Setup &s) { s.feedCutMidBody = true; }) << true << true << vi
            << Expected(primed) << failed << 1 << 0;
        QTest::newRow("endless signature")
            << Prepare([](Setup &s) { s.signatureEndless = TestHttpServer::Endless::Flood; })
            << true << true << vi << Expected(primed) << failed + tooLarge << 1 << 1;
        QTest::newRow("signature over the size limit") << Prepare([](Setup &s) {
            s.signature = s.keys.signatureFile(s.feed) + QByteArray(8192, ' ');
        }) << true << true << vi << Expected(primed) << failed + tooLarge
                                                       << 1 << 1;
        QTest::newRow("feed trickling past the deadline")
            << Prepare([](Setup &s) {
                   s.feedEndless = TestHttpServer::Endless::Trickle;
                   s.timeout = 5s;
                   s.deadline = 1500ms;
               })
            << true << true << vi << Expected(primed)
            << failed + QStringLiteral("Connection timed out") << 1 << 0;
        QTest::newRow("signature by another key")
            << Prepare([](Setup &s) { s.signature = TestKeys::make().signatureFile(s.feed); })
            << true << true << vi << none << untrusted << 1 << 1;
        QTest::newRow("signature over a reformatted body") << Prepare([](Setup &s) {
            const QByteArray compact =
                QJsonDocument::fromJson(s.feed).toJson(QJsonDocument::Compact);
            s.signature = s.keys.signatureFile(compact);
        }) << true << true << vi << none << untrusted << 1 << 1;
        QTest::newRow("signature with a space inside") << Prepare([](Setup &s) {
            QByteArray b64 = s.keys.sign(s.feed).toBase64();
            s.signature = b64.insert(30, ' ');
        }) << true << true << vi << none << untrusted << 1
                                                       << 1;
        QTest::newRow("signature of 63 bytes")
            << Prepare([](Setup &s) { s.signature = s.keys.sign(s.feed).left(63).toBase64(); })
            << true << true << vi << none << untrusted << 1 << 1;
        QTest::newRow("signature ending in CRLF")
            << Prepare([](Setup &s) { s.signature = s.keys.sign(s.feed).toBase64() + "\r\n"; })
            << false << true << vi << Expected(newest) << QString() << 1 << 1;
        QTest::newRow("signature without line end")
            << Prepare([](Setup &s) { s.signature = s.keys.sign(s.feed).toBase64(); }) << false
            << true << vi << Expected(newest) << QString() << 1 << 1;
        QTest::newRow("key missing")
            << Prepare([](Setup &s) { s.info.remove(QStringLiteral("TovUpdatePublicKey")); })
            << false << true << vi << none << untrusted << 1 << 0;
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
            setKey(s, key.left(22) + u'\n' + key.mid(22));
        }) << false << true << vi << none << untrusted << 1
                                                      << 0;
        QTest::newRow("key with spaces and a line break around") << Prepare([](Setup &s) {
            setKey(s, QStringLiteral("  ") + s.keys.publicKeyBase64() + QStringLiteral("\r\n"));
        }) << false << true << vi << Expected(newest) << QString()
                                                                 << 1 << 1;
        QTest::newRow("untrusted before decoding") << Prepare([](Setup &s) {
            s.feed = "not json";
            s.signatureStatus = 404;
        }) << true << true << vi << none << untrusted
                                                   << 1 << 1;
    }

    void outcomes() { runOutcome(); }
};

QUILLON_TEST_MAIN(UpdateCheckerTest)
#include "UpdateCheckerTest.moc"
