// SPDX-License-Identifier: GPL-3.0-or-later
#include "CheckerTestSupport.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "TestKeys.h"
#include "lang/Lang.h"
#include "updater/UpdateChecker.h"

#include <QProcess>

using namespace std::chrono_literals;

namespace {

using Expected = std::optional<Available>;

// Returns what the tool wrote to standard output. A tool that cannot start, takes over 30 s,
// crashes or exits with an error gives an empty array, so callers check the size of the result.
QByteArray runOpenssl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

} // namespace

// The checker over several checks: an independent signer, the life of `message`, the loop.
class UpdateLoopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }

    // A feed signed by openssl, with the key and signature converted to raw Base64 here.
    void independentSigner()
    {
        const QString folder = TestEnvironment::instance().makeFolder(QStringLiteral("openssl"));
        const QString keyFile = folder + QStringLiteral("/key.pem");
        const QString feedFile = folder + QStringLiteral("/feed.json");
        QVERIFY(QProcess::execute(QStringLiteral("openssl"),
                                  {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                   QStringLiteral("ed25519"), QStringLiteral("-out"), keyFile}) ==
                0);
        const QByteArray der = runOpenssl({QStringLiteral("pkey"), QStringLiteral("-in"), keyFile,
                                           QStringLiteral("-pubout"), QStringLiteral("-outform"),
                                           QStringLiteral("DER")});
        // Also catches the empty array of a failed run, from which right(32) would quietly make a
        // key that is too short.
        QVERIFY(der.size() > 32);
        // In the DER form of an Ed25519 public key the raw key is the last 32 bytes, after a
        // header that names the algorithm.
        const QString publicKey = QString::fromLatin1(der.right(32).toBase64());

        QFile feed(feedFile);
        QVERIFY(feed.open(QIODevice::WriteOnly));
        feed.write(defaultFeed);
        // Closing writes the buffered bytes to disk; openssl reads the file next and would
        // otherwise sign an incomplete feed.
        feed.close();
        // -rawin passes the file itself as the message, since Ed25519 signs the whole message and
        // not a digest made beforehand.
        const QByteArray signature = runOpenssl({QStringLiteral("pkeyutl"), QStringLiteral("-sign"),
                                                 QStringLiteral("-rawin"), QStringLiteral("-inkey"),
                                                 keyFile, QStringLiteral("-in"), feedFile});
        QCOMPARE(signature.size(), 64);

        TestHttpServer server;
        server.listen();
        // The generated key is only a filler: the next line replaces it with the one from openssl.
        // The line feed added there imitates a key pasted from a file.
        QVariantMap info = testInfo(server, TestKeys::make());
        info.insert(QStringLiteral("TovUpdatePublicKey"), publicKey + u'\n');
        server.setRoute(feedPath, {200, defaultFeed});
        server.setRoute(signaturePath, {200, signature.toBase64() + "\n"});

        UpdateChecker checker(info);
        QVERIFY(runCheck(checker, true));
        QCOMPARE(checker.available(), Expected(newest));
        QCOMPARE(checker.message(), std::optional<QString>());

        // The same signature does not cover a body with one byte more.
        server.setRoute(feedPath, {200, defaultFeed + ' '});
        // The update found a moment ago is withdrawn as well, because an untrusted feed clears it.
        QVERIFY(runCheck(checker, true));
        QCOMPARE(checker.available(), Expected());
        QCOMPARE(checker.message(), std::optional<QString>(untrusted));
    }

    // message is written by manual checks only and never cleared by a check.
    void messageLifetime()
    {
        TestHttpServer server;
        server.listen();
        const TestKeys keys = TestKeys::make();
        UpdateChecker checker(testInfo(server, keys));
        QSignalSpy messageChanges(&checker, &UpdateChecker::messageChanged);

        serveSignedFeed(server, keys, R"({"apps": []})");
        QVERIFY(runCheck(checker, true));
        QCOMPARE(checker.message(), std::optional<QString>(noEntry));
        // Counts the signals from here on, to show that one manual check reports its message once.
        QCOMPARE(messageChanges.count(), 1);

        serveSignedFeed(server, keys, defaultFeed);
        // A background check updates `available` but leaves the old message, even though that text
        // no longer fits the feed.
        QVERIFY(runCheck(checker, false));
        QCOMPARE(checker.available(), Expected(newest));
        QCOMPARE(checker.message(), std::optional<QString>(noEntry));

        // A manual check with the network down keeps the update found before.
        server.close();
        QVERIFY(runCheck(checker, true));
        QCOMPARE(checker.available(), Expected(newest));
        QVERIFY(checker.message().has_value());
        // The new failure replaces the earlier message; only the beginning is compared, as the
        // rest depends on the network error.
        QVERIFY(checker.message()->startsWith(failed));

        checker.clearMessage();
        QCOMPARE(checker.message(), std::optional<QString>());
        const int changes = messageChanges.count();
        // Clearing an empty message must not emit the signal again, so listeners hear only of real
        // changes.
        checker.clearMessage();
        QCOMPARE(messageChanges.count(), changes);
    }

    void startWithoutAddress()
    {
        UpdateChecker checker(QVariantMap{});
        QSignalSpy finished(&checker, &UpdateChecker::checkFinished);
        checker.start();
        // Without an address start() does nothing and the checker does not count as started. A
        // manual check still completes and reports the reason.
        QVERIFY(!checker.isStarted());
        QTest::qWait(100);
        QCOMPARE(finished.count(), 0);
        QVERIFY(runCheck(checker, true));
        QCOMPARE(checker.message(), std::optional<QString>(noAddress));
    }

    void startTwiceRunsOneLoop()
    {
        TestHttpServer server;
        server.listen();
        const TestKeys keys = TestKeys::make();
        serveSignedFeed(server, keys, defaultFeed);
        UpdateChecker checker(testInfo(server, keys));
        QSignalSpy finished(&checker, &UpdateChecker::checkFinished);
        checker.start();
        // The second call must have no effect while the loop is running.
        checker.start();
        QVERIFY(checker.isStarted());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(checker.available(), Expected(newest));
        // Background checks stay silent. (Compared as an optional, GCC with the sanitizers warns
        // that the empty one may be read uninitialized.)
        QVERIFY2(!checker.message(), qPrintable(checker.message().value_or(QString())));
        // Gives a second loop time to show itself. The check interval keeps its default here, so
        // one finished check and one feed request are expected.
        QTest::qWait(300);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(server.requests(feedPath), 1);
    }

    void loopRepeatsAfterEachCheck()
    {
        TestHttpServer server;
        server.listen();
        const TestKeys keys = TestKeys::make();
        serveSignedFeed(server, keys, defaultFeed);
        UpdateChecker checker(testInfo(server, keys));
        // Set before start() so that the loop uses the short pause from its first round.
        checker.setCheckInterval(20ms);
        QSignalSpy finished(&checker, &UpdateChecker::checkFinished);
        checker.start();
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 3, 10000);
        // One check at a time: each waits for the previous one to finish.
        QVERIFY(server.requests(feedPath) <= finished.count() + 1);
        // With 3 checks finished, the feed may have been requested 4 times at most, the fourth
        // belonging to a check in progress. Each finished check also fetched its signature, so
        // there are at least 3 of those requests.
        QVERIFY(server.requests(signaturePath) >= finished.count());
    }

    void checkerGoneDuringCheck()
    {
        TestHttpServer server;
        server.listen();
        const TestKeys keys = TestKeys::make();
        serveSignedFeed(server, keys, defaultFeed);
        // The delay of 300 ms keeps the check waiting for the signature long enough to delete the
        // checker meanwhile.
        server.setRoute(signaturePath, {200, keys.signatureFile(defaultFeed), 300});
        auto *checker = new UpdateChecker(testInfo(server, keys));
        bool done = false;
        checker->check(true, [&done] { done = true; });
        // The signature request has arrived, so the feed is done and the check is now halfway
        // through.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests(signaturePath), 1, 10000);
        delete checker;
        // Waits well past the delayed reply. The callback refers to a local variable and must not
        // run once its checker is gone.
        QTest::qWait(600);
        QVERIFY(!done);
    }
};

QUILLON_TEST_MAIN(UpdateLoopTest)
#include "UpdateLoopTest.moc"
