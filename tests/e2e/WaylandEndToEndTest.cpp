// SPDX-License-Identifier: GPL-3.0-or-later
// The real binary in a pure Wayland session: a headless weston, no X server at all, and a
// StatusNotifierItem tray on a private session bus. Headless weston shows nothing to look at, so
// the app's own log tells what its popup does.
#include "WaylandSession.h"

#include <QStandardPaths>

class WaylandEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty())
            QSKIP("weston is not installed");
        QVERIFY(m_session.prepare());
        QVERIFY2(m_session.startCompositor({QStringLiteral("--backend=headless-backend.so"),
                                            QStringLiteral("--use-pixman")}),
                 qPrintable(m_session.compositorLog()));
    }

    void startsTogglesAndClosesWithoutX11()
    {
        QProcess *app = m_session.startApp();
        QVERIFY(app);
        // The tray icon is a StatusNotifierItem; with a tray the popup stays closed at start.
        QTRY_VERIFY_WITH_TIMEOUT(!m_watcher.registered.isEmpty(), kTimeoutMs);
        QCOMPARE(m_session.opened(), 0);

        // `quillon --toggle` reaches the running app: open, close, open again.
        QVERIFY(m_session.toggle());
        QTRY_COMPARE_WITH_TIMEOUT(m_session.opened(), 1, kTimeoutMs);
        QVERIFY(m_session.toggle());
        QTRY_COMPARE_WITH_TIMEOUT(m_session.closed(), 1, kTimeoutMs);
        QVERIFY(m_session.toggle());
        QTRY_COMPARE_WITH_TIMEOUT(m_session.opened(), 2, kTimeoutMs);
        // Headless weston has no keyboard, so focus (and closing when it goes elsewhere) cannot
        // be seen here; the typing test drives a weston that has one.

        // A clean end on SIGTERM.
        QVERIFY(::kill(pid_t(app->processId()), SIGTERM) == 0);
        QVERIFY(app->waitForFinished(kTimeoutMs));
        QCOMPARE(app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(app->exitCode(), 0);

        // Nothing in the log asks for, or misses, X11.
        const QString log = m_session.appLog();
        for (const char *word : {"xcb", "X11", "XEmbed", "DISPLAY", "requestActivate"})
            QVERIFY2(!log.contains(QLatin1String(word), Qt::CaseInsensitive),
                     qPrintable(
                         QStringLiteral("the log mentions %1:\n%2").arg(QLatin1String(word), log)));
    }

private:
    static constexpr int kTimeoutMs = WaylandSession::timeoutMs;

    FakeStatusNotifierWatcher m_watcher;
    WaylandSession m_session{QStringLiteral("wayland"), &m_watcher};
};

QUILLON_TEST_MAIN(WaylandEndToEndTest)
#include "WaylandEndToEndTest.moc"
