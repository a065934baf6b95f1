// SPDX-License-Identifier: GPL-3.0-or-later
// The real binary ended by what ends a desktop session: its X server killed under it, SIGHUP,
// SIGINT. Text typed a moment before is in the note file or in the recovery folder afterwards.
#include "EndToEndFixture.h"

#include <QScopeGuard>

namespace {

QString recoveryFolder()
{
    return qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/quillon/recovered");
}

// Whether some note file or some recovery file holds the text.
bool keptSomewhere(const QString &text)
{
    for (const QString &folder : {notesFolder(), recoveryFolder()}) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files))
            if (readFile(dir.filePath(name)).contains(text))
                return true;
    }
    return false;
}

// The process id of the X server this test started (a child of this process named Xvfb), or 0.
qint64 serverPid()
{
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs)) {
        // "pid (comm) state ppid …"
        const QString stat = readFile(proc.filePath(entry) + QStringLiteral("/stat"));
        const QString after = stat.section(QStringLiteral(") "), 1);
        if (stat.contains(QLatin1String("(Xvfb)")) &&
            after.section(u' ', 1, 1).toLongLong() == QCoreApplication::applicationPid())
            return entry.toLongLong();
    }
    return 0;
}

} // namespace

class ProcessEndEndToEndTest : public EndToEndFixture {
    Q_OBJECT

    bool m_immutable = false;

    // Types into the open editor and returns once the app has handled every key: the text
    // typed is then selected back to the line's start and copied, and the app takes the
    // CLIPBOARD selection. Neither changes the text, and the save waits 0.4 s after the last
    // change: on all but a loaded machine the text is still unsaved on return.
    void typeAndSettle(const QString &text)
    {
        QCOMPARE(xdotool({"type", "--delay", "15", text}).exitCode, 0);
        QCOMPARE(xdotool({"key", "shift+Home", "ctrl+c"}).exitCode, 0);
        QCOMPARE(run(kBin + QStringLiteral("/quillon_selection_owned"), {}).exitCode, 0);
    }

    // Makes the notes folder unwritable for real (root too): immutable. False where the file
    // system or the container does not allow that.
    bool makeNotesFolderImmutable()
    {
        m_immutable = run(QStringLiteral("chattr"), {"+i", notesFolder()}).exitCode == 0;
        return m_immutable;
    }

    // Waits for the app to end by itself and forgets it; its exit code, or -1 when it had to be
    // stopped or crashed.
    int appEnded()
    {
        const bool ended = m_app->waitForFinished(kTimeoutMs);
        const int code =
            ended && m_app->exitStatus() == QProcess::NormalExit ? m_app->exitCode() : -1;
        m_x.stopClient(m_app);
        m_app = nullptr;
        return code;
    }

private slots:
    void initTestCase()
    {
        QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/e2e-quillon.log"));
        for (const char *tool : {"xdotool", "openbox", "trayer", "chattr"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    }

    // A fresh desktop and app for each case: a case may kill the X server.
    void init()
    {
        const QString desktop = DesktopTools::startDesktop(m_x);
        QVERIFY2(desktop.isEmpty(), qPrintable(desktop));
        startApp();
    }

    void cleanup()
    {
        if (m_immutable)
            QCOMPARE(run(QStringLiteral("chattr"), {"-i", notesFolder()}).exitCode, 0);
        m_immutable = false;
        stopApp(SIGKILL);
        m_x.stop();
        QDir(recoveryFolder()).removeRecursively();
    }

    // The X server goes away (the session ends, the server crashes): Qt ends the app at once,
    // without a quit. The text still waiting for its save is written first; when the save
    // cannot be written, the text goes to the recovery folder.
    void displayKilledUnderTyping_data()
    {
        QTest::addColumn<bool>("saveFails");
        QTest::newRow("save pending") << false;
        QTest::newRow("folder unwritable") << true;
    }

    void displayKilledUnderTyping()
    {
        QFETCH(bool, saveFails);
        if (saveFails && !makeNotesFolderImmutable())
            QSKIP("chattr +i is not allowed here");
        openEditor();
        if (QTest::currentTestFailed())
            return;
        const QString token = saveFails ? QStringLiteral("e2e-x-gone-unwritable")
                                        : QStringLiteral("e2e-x-gone-pending");
        typeAndSettle(QLatin1Char(' ') + token);
        const qint64 server = serverPid();
        QVERIFY(server > 0);
        QCOMPARE(::kill(pid_t(server), SIGKILL), 0);
        QVERIFY2(appEnded() >= 0, "the app did not end by itself; see e2e-quillon.log");
        QVERIFY2(keptSomewhere(token), "the text is in no file; see e2e-quillon.log");
        if (saveFails)
            QVERIFY(!QDir(recoveryFolder()).entryList(QDir::Files).isEmpty());
    }

    // The session's hang-up and Ctrl+C quit in order, as SIGTERM does.
    void signalQuitsInOrder_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void signalQuitsInOrder()
    {
        QFETCH(int, signal);
        openEditor();
        if (QTest::currentTestFailed())
            return;
        const QString token = QStringLiteral("e2e-signal-%1").arg(signal);
        typeAndSettle(QLatin1Char(' ') + token);
        QCOMPARE(::kill(pid_t(m_app->processId()), signal), 0);
        QCOMPARE(appEnded(), 0);
        QStringList holding;
        for (const QString &name : noteFiles())
            if (readFile(notesFolder() + u'/' + name).contains(token))
                holding << name;
        QCOMPARE(holding.size(), 1);
    }
};

QUILLON_E2E_MAIN(ProcessEndEndToEndTest)

#include "ProcessEndEndToEndTest.moc"
