// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon follows the tray as it comes and goes: the real binary under Xvfb and openbox,
// trayer as XEmbed tray, and a StatusNotifierItem watcher of the test's own on the test's bus.
#include "EndToEndFixture.h"
#include "FakeStatusNotifierWatcher.h"
#include "platform/SelfRestart.h"

#include <QDBusConnection>
#include <QSettings>

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

QString appLog()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/e2e-tray-host-quillon.log");
}

// A picture of the screen into $QUILLON_SHOTS_DIR, when that is set, for a person to look at.
void shot(const QString &name)
{
    const QString folder = qEnvironmentVariable("QUILLON_SHOTS_DIR");
    if (!folder.isEmpty())
        run(kBin + QStringLiteral("/quillon_screenshot"), {folder + u'/' + name + ".png"});
}

} // namespace

class TrayHostEndToEndTest : public EndToEndFixture {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        for (const char *tool : {"xdotool", "openbox", "trayer"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(QDBusConnection::sessionBus().registerObject(
            QStringLiteral("/StatusNotifierWatcher"), &m_watcher,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        // Not the very first start: no popup opens by itself.
        QSettings settings(QStringLiteral("Quillon"), QStringLiteral("Quillon"));
        settings.setValue(QStringLiteral("firstStartOpened"), true);
        settings.setValue(QStringLiteral("welcomeShown"), true);
        QFile::remove(appLog());
    }

    void cleanup()
    {
        stopApp();
        stopTray();
        stopWatcher();
        m_x.stop();
    }

    // A panel with a StatusNotifierItem host quits and an XEmbed tray takes its place.
    void statusNotifierToXEmbed()
    {
        startScreen();
        startWatcher();
        startQuillon();
        QVERIFY2(QTest::qWaitFor([this] { return !m_watcher.registered.isEmpty(); }, kTimeoutMs),
                 "the icon did not register with the watcher");
        const qint64 pid = m_app->processId();
        shot(QStringLiteral("1-status-notifier-only"));

        stopWatcher();
        startTray();
        QVERIFY2(QTest::qWaitFor([] { return trayIcon().has_value(); }, 3 * kTimeoutMs),
                 "the icon did not come to the XEmbed tray");
        shot(QStringLiteral("2-after-switch-icon-in-trayer"));
        // The same process, started again in place, with no popup of its own accord.
        QCOMPARE(m_app->processId(), pid);
        QCOMPARE(m_app->state(), QProcess::Running);
        QVERIFY(!popup());
        // And it still answers: the hot key opens it.
        openEditor();
        shot(QStringLiteral("2b-hot-key-after-switch"));
    }

    // The XEmbed tray ends and starts again (a panel restarting).
    void xembedTrayRestarts()
    {
        startScreen();
        startTray();
        startQuillon();
        QVERIFY2(QTest::qWaitFor([] { return trayIcon().has_value(); }, kTimeoutMs),
                 "the icon did not dock");
        stopTray();
        QVERIFY(QTest::qWaitFor([] { return !trayIcon().has_value(); }, kTimeoutMs));
        startTray();
        QVERIFY2(QTest::qWaitFor([] { return trayIcon().has_value(); }, kTimeoutMs),
                 "the icon did not dock again");
        shot(QStringLiteral("3-trayer-restarted-icon-docked"));
    }

    // The StatusNotifierItem watcher ends and a new one starts: the icon registers again.
    void statusNotifierWatcherRestarts()
    {
        startScreen();
        startWatcher();
        startQuillon();
        QVERIFY(QTest::qWaitFor([this] { return !m_watcher.registered.isEmpty(); }, kTimeoutMs));
        stopWatcher();
        startWatcher();
        QVERIFY2(QTest::qWaitFor([this] { return !m_watcher.registered.isEmpty(); }, kTimeoutMs),
                 "the icon did not register with the new watcher");
    }

    // Text typed just before the switch is on disk, and the new process shows it.
    void typedTextSurvivesTheSwitch()
    {
        startScreen();
        startWatcher();
        startQuillon();
        QVERIFY(QTest::qWaitFor([this] { return !m_watcher.registered.isEmpty(); }, kTimeoutMs));
        const qint64 pid = m_app->processId();
        openEditor();
        xdotool({"key", "ctrl+n"});
        QVERIFY(QTest::qWaitFor([] { return noteFiles().size() == 1; }, kTimeoutMs));
        const QString text = QStringLiteral("ghi chu truoc khi doi khay");
        type(text);
        // The tray changes while the popup is open: the restart waits for it to close.
        stopWatcher();
        startTray();
        QVERIFY2(QTest::qWaitFor(
                     [] {
            return readFile(appLog()).contains(QLatin1String("waits for the popup to close"));
                     },
                     3 * kTimeoutMs),
                 "the app did not see the tray change");
        QVERIFY2(popup().has_value(), "the popup closed under the user");
        xdotool({"key", "Escape"});
        waitPopup(false);
        QVERIFY2(QTest::qWaitFor([] { return trayIcon().has_value(); }, 3 * kTimeoutMs),
                 "the icon did not come to the XEmbed tray");
        QCOMPARE(m_app->processId(), pid);
        QVERIFY(QTest::qWaitFor([&text] { return onlyNote().contains(text); }, kTimeoutMs));
        openEditor();
        shot(QStringLiteral("4-after-restart-popup-with-text"));
        QVERIFY(editorText().contains(text));
    }

    // Trays that keep changing kind: a few restarts, then the app stays as it is, running.
    void flappingTrayEndsTheRestarts()
    {
        startScreen();
        startWatcher();
        startQuillon();
        QVERIFY(QTest::qWaitFor([this] { return !m_watcher.registered.isEmpty(); }, kTimeoutMs));
        const auto restarts = [] {
            return int(readFile(appLog()).count(QLatin1String("starting again")));
        };
        for (int round = 1; round <= SelfRestart::maxRestarts + 1; ++round) {
            const bool toXEmbed = round % 2 == 1;
            if (toXEmbed) {
                stopWatcher();
                startTray();
            } else {
                stopTray();
                startWatcher();
            }
            if (round > SelfRestart::maxRestarts)
                break;
            QVERIFY2(QTest::qWaitFor([&] { return restarts() == round; }, 3 * kTimeoutMs),
                     qPrintable(QStringLiteral("no restart in round %1").arg(round)));
            if (toXEmbed)
                QVERIFY(QTest::qWaitFor([] { return trayIcon().has_value(); }, kTimeoutMs));
            else
                QVERIFY(QTest::qWaitFor([this] { return !m_watcher.registered.isEmpty(); },
                                        kTimeoutMs));
        }
        QVERIFY2(
            QTest::qWaitFor([] { return readFile(appLog()).contains(QLatin1String("too often")); },
                            3 * kTimeoutMs),
            "the last change did not end the restarts");
        QCOMPARE(restarts(), SelfRestart::maxRestarts);
        QCOMPARE(m_app->state(), QProcess::Running);
    }

private:
    FakeStatusNotifierWatcher m_watcher;
    QProcess *m_tray = nullptr;
    bool m_watcherUp = false;

    // Xvfb, openbox and another application's window; tried three times, as the shared desktop
    // does: on a loaded machine a start now and then leaves a screen without its windows.
    void startScreen()
    {
        QString error;
        for (int attempt = 0; attempt < 3; ++attempt) {
            m_x.stop();
            if (!m_x.start(QStringLiteral("1280x800x24"))) {
                error = m_x.error();
                continue;
            }
            qputenv("DISPLAY", m_x.display().toLatin1());
            error = DesktopTools::startWindowManager(m_x, QStringLiteral("openbox"), {});
            if (error.isEmpty())
                error = startOtherApplication();
            if (error.isEmpty())
                return;
            qWarning("the screen did not start: %s", qPrintable(error));
        }
        QFAIL(qPrintable(error));
    }

    void startTray()
    {
        const QString error = DesktopTools::startTray(m_x, false, &m_tray);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void stopTray()
    {
        if (m_tray)
            m_x.stopClient(m_tray);
        m_tray = nullptr;
    }

    void startWatcher()
    {
        m_watcher.registered.clear();
        QVERIFY(QDBusConnection::sessionBus().registerService(kWatcherService));
        m_watcherUp = true;
    }

    void stopWatcher()
    {
        if (m_watcherUp)
            QVERIFY(QDBusConnection::sessionBus().unregisterService(kWatcherService));
        m_watcherUp = false;
    }

    void startQuillon()
    {
        xdotool({"mousemove", "5", "700"});
        qputenv("QT_LOGGING_RULES", "quillon.*.debug=true");
        QFile::remove(appLog());
        m_app = m_x.startClient(kBin + QStringLiteral("/quillon"), {}, appLog());
        QVERIFY(m_app);
    }
};

QUILLON_E2E_MAIN(TrayHostEndToEndTest)
#include "TrayHostEndToEndTest.moc"
