// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopTools.h"
#include "PrivateInstall.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "TestKeys.h"
#include "XServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>

#include <cstdio>

// The real binary, installed with a feed address and a public key of its own, checking for
// updates at start against a feed served by this test.
namespace {

using DesktopTools::appWindows;
using DesktopTools::run;
using DesktopTools::xdotool;

// Drives one installed app through three update feeds and judges the outcome from outside, by
// window sizes and by the requests that reach the server. initTestCase brings up the server, the
// keys, the private copy and the desktop once. Each data row then resets the server's routes,
// starts the app, waits until feed and signature were fetched, opens the popup through a second
// process and compares its height with the plain 440 pixels. The app must be stopped at the end of
// a row, on failure too, because the next row starts the same binary on the same display.
const QString kAppBinary = QStringLiteral(QUILLON_APP_BINARY);
const QString kDataFolder = QStringLiteral(QUILLON_DATA_FOLDER);
const QString kFeedPath = QStringLiteral("/feed.json");
const QString kSignaturePath = QStringLiteral("/feed.json.sig");
constexpr int kTimeoutMs = 10000;
constexpr int kPopupWidth = 620;
constexpr int kPopupHeight = 440;

// Writes geometry in X's notation for failure messages: a 620 by 440 window at x 10, y 20 becomes
// "620x440+10+20". An empty list gives an empty text.
QString describe(const QList<QRect> &rects)
{
    QStringList out;
    for (const QRect &r : rects)
        out << QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    return out.join(u' ');
}

// The popup is as wide as the notes view and at least as tall; a banner only adds height.
std::optional<QRect> popup()
{
    // The width must match exactly, while the height is a lower bound, so 620x440 and 620x480 both
    // count and 620x439 does not. The first match wins.
    for (const QRect &r : appWindows())
        if (r.width() == kPopupWidth && r.height() >= kPopupHeight)
            return r;
    return std::nullopt;
}

bool hasTrayIcon()
{
    // Accepts widths from 2 to 64 with a height of at most 64, which leaves out one-pixel-wide
    // helper windows and the 620-wide popup.
    for (const QRect &r : appWindows())
        if (r.width() <= 64 && r.height() <= 64 && r.width() > 1)
            return true;
    return false;
}

QByteArray feedWithNewerBuild()
{
    return QByteArrayLiteral(R"({"apps":[{"id":"quillon","versions":[)"
                             R"({"version":"9.9","build":999,"notes":["Sửa lỗi."]}]}]})");
}

} // namespace

class UpdatesEndToEndTest : public QObject {
    Q_OBJECT

private:
    XServer m_x;
    TestHttpServer m_server;
    TestKeys m_keys;
    QString m_program; // the private copy of the binary
    QProcess *m_app = nullptr;

    // An installed app built with this test's feed address and public key.
    void install()
    {
        // Reads the server's address and the public key, so the server must listen and the keys
        // must exist before this runs.
        m_program =
            PrivateInstall::install(QStringLiteral("install"), kAppBinary, kDataFolder,
                                    m_server.url(kFeedPath).toString(), m_keys.publicKeyBase64());
        QVERIFY(!m_program.isEmpty());
    }

    void startApp()
    {
        xdotool({"mousemove", "5", "700"});
        m_app = m_x.startClient(m_program, {},
                                QCoreApplication::applicationDirPath() +
                                    QStringLiteral("/e2e-updates-quillon.log"));
        QVERIFY(m_app);
        // A failed check here leaves startApp() but not the slot that called it, so the caller has
        // to ask currentTestFailed().
        QVERIFY2(QTest::qWaitFor([] { return hasTrayIcon(); }, kTimeoutMs),
                 "the tray icon did not appear");
        // An icon alone does not prove that this process put it there, since an instance left
        // running would show one too.
        QVERIFY2(m_app->state() == QProcess::Running, "another instance was still running");
    }

    void stopApp()
    {
        if (!m_app)
            return;
        // The pointer is cleared before the check, which returns on failure, so a second stopApp()
        // does nothing.
        const bool clean = m_x.stopClient(m_app, kTimeoutMs);
        m_app = nullptr;
        QVERIFY2(clean, "the app did not end with code 0 on SIGTERM; see e2e-updates-quillon.log");
    }

private slots:
    void initTestCase()
    {
        QFile::remove(QCoreApplication::applicationDirPath() +
                      QStringLiteral("/e2e-updates-quillon.log"));
        for (const char *tool : {"xdotool", "openbox", "trayer", "xprop"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        m_server.listen();
        m_keys = TestKeys::make();
        install();
        // An empty text means the desktop is up; otherwise it holds the reason.
        const QString desktop = DesktopTools::startDesktop(m_x);
        QVERIFY2(desktop.isEmpty(), qPrintable(desktop));
    }

    void startupCheckShowsOnlyTrustedUpdates_data()
    {
        QTest::addColumn<int>("signatureStatus");
        QTest::addColumn<bool>("signedByOtherKey");
        QTest::addColumn<bool>("bannerShown");

        QTest::newRow("signed newer build") << 200 << false << true;
        QTest::newRow("unsigned") << 404 << false << false;
        QTest::newRow("signed by another key") << 200 << true << false;
    }

    void startupCheckShowsOnlyTrustedUpdates()
    {
        QFETCH(int, signatureStatus);
        QFETCH(bool, signedByOtherKey);
        QFETCH(bool, bannerShown);

        const QByteArray feed = feedWithNewerBuild();
        // A fresh key pair signs the very same feed bytes, so this row differs from the good one
        // in the key alone.
        const TestKeys signer = signedByOtherKey ? TestKeys::make() : m_keys;
        m_server.clearRoutes();
        // The counts start from zero in each row, so the final comparison with 1 covers this start
        // of the app and no earlier one.
        m_server.resetCounts();
        m_server.setRoute(kFeedPath, {200, feed});
        m_server.setRoute(
            kSignaturePath,
            {signatureStatus, signatureStatus == 200 ? signer.signatureFile(feed) : "no"});

        startApp();
        if (QTest::currentTestFailed())
            return stopApp();
        // The check runs by itself at start: nobody asked for it here.
        const bool fetched = QTest::qWaitFor(
            [this] {
            return m_server.requests(kFeedPath) >= 1 && m_server.requests(kSignaturePath) >= 1;
            },
            kTimeoutMs);
        // Stopped before the check, because a failing QVERIFY2 returns from the slot at once.
        if (!fetched)
            stopApp();
        QVERIFY2(fetched, qPrintable(QStringLiteral("feed requests %1, signature requests %2")
                                         .arg(m_server.requests(kFeedPath))
                                         .arg(m_server.requests(kSignaturePath))));

        const DesktopTools::Result toggle = run(m_program, {QStringLiteral("--toggle")});
        const bool opened =
            toggle.exitCode == 0 && QTest::qWaitFor([] { return popup().has_value(); }, kTimeoutMs);
        // Listed while the app still runs; after stopApp() its windows would be missing from the
        // message.
        const QString windows = describe(appWindows());
        if (!opened)
            stopApp();
        QVERIFY2(opened, qPrintable(QStringLiteral("the popup did not open; windows: ") + windows));

        if (bannerShown) {
            // The banner may land just after the popup opened: the window then grows.
            const bool grew = QTest::qWaitFor(
                [] {
                const std::optional<QRect> r = popup();
                return r && r->height() > kPopupHeight;
                },
                kTimeoutMs);
            const QString after = describe(appWindows());
            // The result is ignored, so a missing screenshot tool does not fail the test.
            if (grew) // for a look at the banner
                run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                               QCoreApplication::applicationDirPath() +
                                                   QStringLiteral("/e2e-update-banner.png")});
            stopApp();
            QVERIFY2(grew, qPrintable(QStringLiteral("no banner; windows: ") + after));
        } else {
            // Give a late banner the chance to show before looking.
            QTest::qWait(1000);
            const std::optional<QRect> r = popup();
            const QString after = describe(appWindows());
            stopApp();
            // The exact height matters here: popup() also accepts taller windows, and a banner
            // would make it more than 440. No popup at all fails as well.
            QVERIFY2(r && r->size() == QSize(kPopupWidth, kPopupHeight),
                     qPrintable(QStringLiteral("the popup is not 620x440; windows: ") + after));
        }
        // One check at start, not a loop of retries.
        QCOMPARE(m_server.requests(kFeedPath), 1);
    }

    void cleanupTestCase()
    {
        // Ends an app that a failed row may have left, while its X server is still there.
        stopApp();
        m_x.stop();
    }
};

QUILLON_E2E_MAIN(UpdatesEndToEndTest)

#include "UpdatesEndToEndTest.moc"
