#include "CheckerTestSupport.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "TestKeys.h"
#include "lang/Lang.h"
#include "updater/UpdateChecker.h"

#include <QJsonDocument>

using namespace std::chrono_literals;

namespace {

// Everything a row may change before the checker is made and the check runs.
struct Setup {
    QVariantMap info;
    QByteArray feed;
    std::optional<QByteArray> signature; // none: the valid signature of `feed`
    int feedStatus = 200;
    int signatureStatus = 200;
    int signatureDelayMs = 0;
    TestHttpServer::Endless feedEndless = TestHttpServer::Endless::No;
    TestHttpServer::Endless signatureEndless = TestHttpServer::Endless::No;
    bool serverDown = false;
    std::chrono::milliseconds timeout = 15s;
    std::chrono::milliseconds deadline = 60s;
    TestKeys keys;
};

using Prepare = std::function<void(Setup &)>;
using Expected = std::optional<Available>;

// What a first, periodic check finds before the row's own check runs.
const QByteArray primingFeed =
    R"({"apps": [{"id": "quillon", "versions": [{"version": "5.0", "build": 50, "notes": ["Bản 5"]}]}]})";
const Available primed{QStringLiteral("5.0"), 50, {QStringLiteral("Bản 5")}};

const QString tooLarge = QStringLiteral("Dữ liệu tải về quá lớn.");

QString wrongType(const QString &path)
{
    return failed + QStringLiteral("Mục \"%1\" trong thông tin cập nhật có kiểu không đúng.").arg(path);
}

QString missingKey(const QString &path)
{
    return failed + QStringLiteral("Thiếu mục \"%1\" trong thông tin cập nhật.").arg(path);
}

// A feed for "quillon" with one version entry given as raw JSON.
QByteArray feedWith(const QByteArray &versionEntry)
{
    return R"({"apps": [{"id": "quillon", "versions": [)" + versionEntry + "]}]}";
}

void setKey(Setup &s, const QString &key)
{
    s.info.insert(QStringLiteral("TovUpdatePublicKey"), key);
}

} // namespace

Q_DECLARE_METATYPE(Prepare)
Q_DECLARE_METATYPE(Expected)

class UpdateCheckerTest : public QObject {
    Q_OBJECT

private slots:
    // The expected texts are the Vietnamese keys themselves.
    void initTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }
    void cleanup() { Lang::shared().setChoice(AppLanguage::Vi); }

    void outcomes_data()
    {
        QTest::addColumn<Prepare>("prepare");
        QTest::addColumn<bool>("primedFirst"); // a periodic check found build 50 before
        QTest::addColumn<bool>("manual");
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<Expected>("available");
        QTest::addColumn<QString>("message"); // empty: none; ending in ": " means any error text
        QTest::addColumn<int>("feedRequests");
        QTest::addColumn<int>("signatureRequests");

        const auto vi = AppLanguage::Vi;
        const auto en = AppLanguage::En;
        const Prepare asIs = [](Setup &) {};
        const Expected none;

        QTest::newRow("no feed address")
            << Prepare([](Setup &s) { s.info.remove(QStringLiteral("TovUpdateFeedURL")); })
            << false << true << vi << none << noAddress << 0 << 0;
        QTest::newRow("nothing listening")
            << Prepare([](Setup &s) { s.serverDown = true; })
            << true << true << vi << Expected(primed) << failed << 0 << 0;
        QTest::newRow("feed 404")
            << Prepare([](Setup &s) { s.feedStatus = 404; })
            << true << true << vi << Expected(primed) << failed + QStringLiteral("HTTP 404 Not Found") << 1 << 0;
        QTest::newRow("feed 500")
            << Prepare([](Setup &s) { s.feedStatus = 500; })
            << true << true << vi << Expected(primed)
            << failed + QStringLiteral("HTTP 500 Internal Server Error") << 1 << 0;
        QTest::newRow("signature 404 is untrusted")
            << Prepare([](Setup &s) { s.signatureStatus = 404; })
            << true << true << vi << none << untrusted << 1 << 1;
        QTest::newRow("signature times out")
            << Prepare([](Setup &s) {
                   s.timeout = 1s;
                   s.signatureDelayMs = 8000;
               })
            << true << true << vi << Expected(primed) << failed + QStringLiteral("Connection timed out") << 1 << 1;
        // A server that never stops sending must neither fill the memory nor keep the check alive.
        QTest::newRow("endless feed")
            << Prepare([](Setup &s) { s.feedEndless = TestHttpServer::Endless::Flood; })
            << true << true << vi << Expected(primed) << failed + tooLarge << 1 << 0;
        QTest::newRow("feed over the size limit")
            << Prepare([](Setup &s) { s.feed = QByteArray(5 * 1024 * 1024, ' ') + defaultFeed; })
            << true << true << vi << Expected(primed) << failed + tooLarge << 1 << 0;
        QTest::newRow("endless signature")
            << Prepare([](Setup &s) { s.signatureEndless = TestHttpServer::Endless::Flood; })
            << true << true << vi << Expected(primed) << failed + tooLarge << 1 << 1;
        QTest::newRow("signature over the size limit")
            << Prepare([](Setup &s) { s.signature = s.keys.signatureFile(s.feed) + QByteArray(8192, ' '); })
            << true << true << vi << Expected(primed) << failed + tooLarge << 1 << 1;
        QTest::newRow("feed trickling past the deadline")
            << Prepare([](Setup &s) {
                   s.feedEndless = TestHttpServer::Endless::Trickle;
                   s.timeout = 5s;
                   s.deadline = 1500ms;
               })
            << true << true << vi << Expected(primed) << failed + QStringLiteral("Connection timed out") << 1 << 0;
        QTest::newRow("signature by another key")
            << Prepare([](Setup &s) { s.signature = TestKeys::make().signatureFile(s.feed); })
            << true << true << vi << none << untrusted << 1 << 1;
        QTest::newRow("signature over a reformatted body")
            << Prepare([](Setup &s) {
                   const QByteArray compact = QJsonDocument::fromJson(s.feed).toJson(QJsonDocument::Compact);
                   s.signature = s.keys.signatureFile(compact);
               })
            << true << true << vi << none << untrusted << 1 << 1;
        QTest::newRow("signature with a space inside")
            << Prepare([](Setup &s) {
                   QByteArray b64 = s.keys.sign(s.feed).toBase64();
                   s.signature = b64.insert(30, ' ');
               })
            << true << true << vi << none << untrusted << 1 << 1;
        QTest::newRow("signature of 63 bytes")
            << Prepare([](Setup &s) { s.signature = s.keys.sign(s.feed).left(63).toBase64(); })
            << true << true << vi << none << untrusted << 1 << 1;
        QTest::newRow("signature ending in CRLF")
            << Prepare([](Setup &s) { s.signature = s.keys.sign(s.feed).toBase64() + "\r\n"; })
            << false << true << vi << Expected(newest) << QString() << 1 << 1;
        QTest::newRow("signature without line end")
            << Prepare([](Setup &s) { s.signature = s.keys.sign(s.feed).toBase64(); })
            << false << true << vi << Expected(newest) << QString() << 1 << 1;
        QTest::newRow("key missing")
            << Prepare([](Setup &s) { s.info.remove(QStringLiteral("TovUpdatePublicKey")); })
            << false << true << vi << none << untrusted << 1 << 0;
        QTest::newRow("key of 31 bytes")
            << Prepare([](Setup &s) { setKey(s, QString::fromLatin1(s.keys.publicKey.left(31).toBase64())); })
            << false << true << vi << none << untrusted << 1 << 0;
        QTest::newRow("key of 33 bytes")
            << Prepare([](Setup &s) { setKey(s, QString::fromLatin1((s.keys.publicKey + 'x').toBase64())); })
            << false << true << vi << none << untrusted << 1 << 0;
        QTest::newRow("key with a line break inside")
            << Prepare([](Setup &s) {
                   const QString key = s.keys.publicKeyBase64();
                   setKey(s, key.left(22) + u'\n' + key.mid(22));
               })
            << false << true << vi << none << untrusted << 1 << 0;
        QTest::newRow("key with spaces and a line break around")
            << Prepare([](Setup &s) { setKey(s, QStringLiteral("  ") + s.keys.publicKeyBase64() + QStringLiteral("\r\n")); })
            << false << true << vi << Expected(newest) << QString() << 1 << 1;
        QTest::newRow("untrusted before decoding")
            << Prepare([](Setup &s) {
                   s.feed = "not json";
                   s.signatureStatus = 404;
               })
            << true << true << vi << none << untrusted << 1 << 1;
        QTest::newRow("not json")
            << Prepare([](Setup &s) { s.feed = "{\"apps\": ["; })
            << true << true << vi << Expected(primed) << failed << 1 << 1;
        QTest::newRow("top level not an object")
            << Prepare([](Setup &s) { s.feed = "[]"; })
            << true << true << vi << Expected(primed) << wrongType(QStringLiteral("/")) << 1 << 1;
        QTest::newRow("build as string")
            << Prepare([](Setup &s) { s.feed = feedWith(R"({"version": "3.0", "build": "30"})"); })
            << true << true << vi << Expected(primed)
            << wrongType(QStringLiteral("apps[0].versions[0].build")) << 1 << 1;
        QTest::newRow("build as fraction")
            << Prepare([](Setup &s) { s.feed = feedWith(R"({"version": "3.0", "build": 1.5})"); })
            << true << true << vi << Expected(primed)
            << wrongType(QStringLiteral("apps[0].versions[0].build")) << 1 << 1;
        // The reader keeps an integral value as an integer however it is written.
        QTest::newRow("build written as 30.0")
            << Prepare([](Setup &s) { s.feed = feedWith(R"({"version": "3.0", "build": 30.0})"); })
            << true << true << vi << Expected(Available{QStringLiteral("3.0"), 30, {}}) << QString() << 1 << 1;
        QTest::newRow("build beyond 64 bits")
            << Prepare([](Setup &s) { s.feed = feedWith(R"({"version": "3.0", "build": 9223372036854775808})"); })
            << true << true << vi << Expected(primed)
            << wrongType(QStringLiteral("apps[0].versions[0].build")) << 1 << 1;
        QTest::newRow("build missing")
            << Prepare([](Setup &s) { s.feed = feedWith(R"({"version": "3.0"})"); })
            << true << true << vi << Expected(primed)
            << missingKey(QStringLiteral("apps[0].versions[0].build")) << 1 << 1;
        QTest::newRow("version as number")
            << Prepare([](Setup &s) { s.feed = feedWith(R"({"version": 3, "build": 30})"); })
            << true << true << vi << Expected(primed)
            << wrongType(QStringLiteral("apps[0].versions[0].version")) << 1 << 1;
        QTest::newRow("note line not text")
            << Prepare([](Setup &s) { s.feed = feedWith(R"({"version": "3.0", "build": 30, "notes": ["a", 2]})"); })
            << true << true << vi << Expected(primed)
            << wrongType(QStringLiteral("apps[0].versions[0].notes[1]")) << 1 << 1;
        QTest::newRow("other app without versions")
            << Prepare([](Setup &s) {
                   s.feed = R"({"apps": [{"id": "other"},
                                {"id": "quillon", "versions": [{"version": "3.0", "build": 30}]}]})";
               })
            << true << true << vi << Expected(primed) << missingKey(QStringLiteral("apps[0].versions")) << 1 << 1;
        QTest::newRow("apps missing")
            << Prepare([](Setup &s) { s.feed = R"({"app": []})"; })
            << true << true << vi << Expected(primed) << missingKey(QStringLiteral("apps")) << 1 << 1;
        QTest::newRow("no entry for the app")
            << Prepare([](Setup &s) {
                   s.feed = R"({"apps": [{"id": "Quillon", "versions": [{"version": "3.0", "build": 30}]}]})";
               })
            << true << true << vi << Expected(primed) << noEntry << 1 << 1;
        QTest::newRow("entry without versions")
            << Prepare([](Setup &s) { s.feed = R"({"apps": [{"id": "quillon", "versions": []}]})"; })
            << true << true << vi << Expected(primed) << noEntry << 1 << 1;
        QTest::newRow("running build is current")
            << Prepare([](Setup &s) {
                   s.feed = R"({"apps": [{"id": "quillon", "versions": [
                                 {"version": "1.3", "build": 10}, {"version": "1.4", "build": 20}]}]})";
               })
            << true << true << vi << none << current << 1 << 1;
        QTest::newRow("running build is newer")
            << Prepare([](Setup &s) { s.feed = feedWith(R"({"version": "1.0", "build": -5})"); })
            << true << true << vi << none << current << 1 << 1;
        QTest::newRow("newer build")
            << asIs << true << true << vi << Expected(newest) << QString() << 1 << 1;
        QTest::newRow("largest build")
            << Prepare([](Setup &s) { s.feed = feedWith(R"({"version": "9.9", "build": 9223372036854775807})"); })
            << false << true << vi << Expected(Available{QStringLiteral("9.9"), std::numeric_limits<qint64>::max(), {}})
            << QString() << 1 << 1;
        QTest::newRow("tie on build: first wins")
            << Prepare([](Setup &s) {
                   s.feed = feedWith(R"({"version": "3.0a", "build": 30, "notes": ["a"]},
                                       {"version": "3.0b", "build": 30, "notes": ["b"]},
                                       {"version": "2.9", "build": 29})");
               })
            << false << true << vi << Expected(Available{QStringLiteral("3.0a"), 30, {QStringLiteral("a")}})
            << QString() << 1 << 1;
        QTest::newRow("unknown keys ignored")
            << Prepare([](Setup &s) {
                   s.feed = R"({"schema": 2, "apps": [{"id": "quillon", "url": "x", "versions": [
                                 {"version": "3.0", "build": 30, "notes": null, "size": 12, "sha": {}}]}]})";
               })
            << false << true << vi << Expected(Available{QStringLiteral("3.0"), 30, {}}) << QString() << 1 << 1;
        QTest::newRow("periodic: failure is silent")
            << Prepare([](Setup &s) { s.feedStatus = 404; })
            << true << false << vi << Expected(primed) << QString() << 1 << 0;
        QTest::newRow("periodic: untrusted clears")
            << Prepare([](Setup &s) { s.signatureStatus = 404; })
            << true << false << vi << none << QString() << 1 << 1;
        QTest::newRow("periodic: current clears")
            << Prepare([](Setup &s) { s.feed = feedWith(R"({"version": "1.4", "build": 20})"); })
            << true << false << vi << none << QString() << 1 << 1;
        QTest::newRow("periodic: newer build")
            << asIs << true << false << vi << Expected(newest) << QString() << 1 << 1;
        QTest::newRow("periodic: no address is silent")
            << Prepare([](Setup &s) { s.info.remove(QStringLiteral("TovUpdateFeedURL")); })
            << false << false << vi << none << QString() << 0 << 0;

        // Release notes in the interface language.
        const QByteArray both = R"({"version": "3.0", "build": 30, "notes": ["vi"], "notes_en": ["en"]})";
        QTest::newRow("notes: english, both")
            << Prepare([both](Setup &s) { s.feed = feedWith(both); })
            << false << false << en << Expected(Available{QStringLiteral("3.0"), 30, {QStringLiteral("en")}})
            << QString() << 1 << 1;
        QTest::newRow("notes: vietnamese, both")
            << Prepare([both](Setup &s) { s.feed = feedWith(both); })
            << false << false << vi << Expected(Available{QStringLiteral("3.0"), 30, {QStringLiteral("vi")}})
            << QString() << 1 << 1;
        QTest::newRow("notes: english, only notes")
            << Prepare([](Setup &s) { s.feed = feedWith(R"({"version": "3.0", "build": 30, "notes": ["vi"]})"); })
            << false << false << en << Expected(Available{QStringLiteral("3.0"), 30, {QStringLiteral("vi")}})
            << QString() << 1 << 1;
        QTest::newRow("notes: vietnamese, only notes_en")
            << Prepare([](Setup &s) { s.feed = feedWith(R"({"version": "3.0", "build": 30, "notes_en": ["en"]})"); })
            << false << false << vi << Expected(Available{QStringLiteral("3.0"), 30, {}}) << QString() << 1 << 1;
        QTest::newRow("notes: english, empty notes_en")
            << Prepare([](Setup &s) {
                   s.feed = feedWith(R"({"version": "3.0", "build": 30, "notes": ["vi"], "notes_en": []})");
               })
            << false << false << en << Expected(Available{QStringLiteral("3.0"), 30, {}}) << QString() << 1 << 1;
        QTest::newRow("notes: english, null notes_en")
            << Prepare([](Setup &s) {
                   s.feed = feedWith(R"({"version": "3.0", "build": 30, "notes": ["vi"], "notes_en": null})");
               })
            << false << false << en << Expected(Available{QStringLiteral("3.0"), 30, {QStringLiteral("vi")}})
            << QString() << 1 << 1;
    }

    void outcomes()
    {
        QFETCH(Prepare, prepare);
        QFETCH(bool, primedFirst);
        QFETCH(bool, manual);
        QFETCH(AppLanguage, language);
        QFETCH(Expected, available);
        QFETCH(QString, message);

        TestHttpServer server;
        server.listen();
        Setup setup;
        setup.keys = TestKeys::make();
        setup.info = testInfo(server, setup.keys);
        setup.feed = defaultFeed;
        prepare(setup);

        UpdateChecker checker(setup.info);
        checker.setTransferTimeout(setup.timeout);
        checker.setRequestDeadline(setup.deadline);
        if (primedFirst) {
            serveSignedFeed(server, setup.keys, primingFeed);
            QVERIFY(runCheck(checker, false));
            QCOMPARE(checker.available(), Expected(primed));
            server.resetCounts();
        }

        server.setRoute(feedPath, {setup.feedStatus, setup.feed, 0, setup.feedEndless});
        server.setRoute(signaturePath,
                        {setup.signatureStatus,
                         setup.signature.value_or(setup.keys.signatureFile(setup.feed)),
                         setup.signatureDelayMs, setup.signatureEndless});
        if (setup.serverDown)
            server.close();
        Lang::shared().setChoice(language);

        QSignalSpy availableChanges(&checker, &UpdateChecker::availableChanged);
        QVERIFY(runCheck(checker, manual));

        QCOMPARE(checker.available(), available);
        QCOMPARE(availableChanges.count(), available == (primedFirst ? Expected(primed) : Expected()) ? 0 : 1);
        if (message.isEmpty()) {
            QCOMPARE(checker.message(), std::optional<QString>());
        } else {
            QVERIFY(checker.message().has_value());
            if (message.endsWith(QStringLiteral(": "))) {
                QVERIFY2(checker.message()->startsWith(message), qPrintable(*checker.message()));
                QVERIFY2(checker.message()->size() > message.size() + 3, qPrintable(*checker.message()));
                QVERIFY(!checker.message()->contains(u'\n'));
            } else {
                QCOMPARE(*checker.message(), message);
            }
        }
        QTEST(server.requests(feedPath), "feedRequests");
        QTEST(server.requests(signaturePath), "signatureRequests");
        QCOMPARE(server.totalRequests(), server.requests(feedPath) + server.requests(signaturePath));
    }

};

QUILLON_TEST_MAIN(UpdateCheckerTest)
#include "UpdateCheckerTest.moc"
