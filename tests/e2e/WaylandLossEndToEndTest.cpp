// SPDX-License-Identifier: GPL-3.0-or-later
// The Wayland compositor dies under the app (the session ends, the compositor crashes): Qt ends
// the app at once, from whichever of its threads sees it first, without a quit. Text typed a
// moment before is written first. Weston runs on its X11 backend inside a private Xvfb, so that
// xdotool's keys reach the app as Wayland key events.
#include "DesktopTools.h"
#include "NestedWeston.h"
#include "WaylandSession.h"

#include <QStandardPaths>

namespace {

constexpr int kTimeoutMs = WaylandSession::timeoutMs;

QDir notesFolder()
{
    return QDir(TestEnvironment::instance().dataHome() + QStringLiteral("/Quillon/Notes"));
}

QStringList noteFiles()
{
    return notesFolder().entryList({QStringLiteral("*.md")}, QDir::Files);
}

// Whether a note in the notes folder holds the text.
bool noteHolds(const QString &text)
{
    for (const QString &name : noteFiles())
        if (WaylandSession::readAll(notesFolder().filePath(name)).contains(text))
            return true;
    return false;
}

void xdotool(const QStringList &arguments)
{
    QCOMPARE(DesktopTools::xdotool(arguments).exitCode, 0);
}

// The process id of a child of this process by its name, or 0.
qint64 childPid(const QString &name)
{
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs)) {
        // "pid (comm) state ppid …"
        const QString stat =
            WaylandSession::readAll(proc.filePath(entry) + QStringLiteral("/stat"));
        if (stat.contains(QLatin1Char('(') + name + QStringLiteral(") ")) &&
            stat.section(QStringLiteral(") "), 1).section(u' ', 1, 1).toLongLong() ==
                QCoreApplication::applicationPid())
            return entry.toLongLong();
    }
    return 0;
}

} // namespace

class WaylandLossEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const NestedWeston::Started started =
            NestedWeston::start(m_x, m_session, QStringLiteral("us"), {});
        if (started.skip)
            QSKIP(qPrintable(started.why));
        QVERIFY2(started.why.isEmpty(), qPrintable(started.why));
    }

    void compositorKilledUnderTyping()
    {
        QProcess *app = m_session.startApp();
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(!m_watcher.registered.isEmpty(), kTimeoutMs);
        QVERIFY(m_session.toggle());
        QTRY_COMPARE_WITH_TIMEOUT(m_session.opened(), 1, kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_session.count("Application state: Qt::ApplicationActive") >= 1,
                                 kTimeoutMs);
        xdotool({"key", "ctrl+n"});
        xdotool({"type", "--delay", "20", "first words"});
        QTRY_VERIFY_WITH_TIMEOUT(noteHolds(QStringLiteral("first words")), kTimeoutMs);

        // More words, then Ctrl+N: the keys come in order, so once the new note's file is there
        // the app holds the words, and their save waits 0.4 s after the last one (on all but a
        // loaded machine it has not happened yet). Then the compositor goes.
        const qsizetype notes = noteFiles().size();
        xdotool({"type", "--delay", "20", " wayland-gone"});
        xdotool({"key", "ctrl+n"});
        QTRY_COMPARE_WITH_TIMEOUT(noteFiles().size(), notes + 1, kTimeoutMs);
        const qint64 weston = childPid(QStringLiteral("weston"));
        QVERIFY(weston > 0);
        QCOMPARE(::kill(pid_t(weston), SIGKILL), 0);

        QVERIFY2(app->waitForFinished(kTimeoutMs), "the app did not end by itself");
        QVERIFY2(m_session.appLog().contains(QLatin1String("The Wayland connection broke")),
                 qPrintable(m_session.appLog()));
        QVERIFY2(noteHolds(QStringLiteral("first words wayland-gone")),
                 qPrintable(m_session.appLog()));
    }

private:
    XServer m_x;
    FakeStatusNotifierWatcher m_watcher;
    WaylandSession m_session{QStringLiteral("wayland-loss"), &m_watcher};
};

QUILLON_TEST_MAIN(WaylandLossEndToEndTest)
#include "WaylandLossEndToEndTest.moc"
