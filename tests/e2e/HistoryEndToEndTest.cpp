// SPDX-License-Identifier: GPL-3.0-or-later
// The real binary under a real window manager: a note emptied by Ctrl+A, Backspace and saved
// empty comes back from its history with the keyboard alone.
#include "EndToEndFixture.h"

class HistoryEndToEndTest : public EndToEndFixture {
    Q_OBJECT

    // A picture of the screen, in $QUILLON_SHOTS_DIR when that is set.
    void shoot(const QString &name)
    {
        const QByteArray folder = qgetenv("QUILLON_SHOTS_DIR");
        if (folder.isEmpty())
            return;
        QTest::qWait(300); // let the last paint land before the picture
        const QString target = QString::fromLocal8Bit(folder) + u'/' + name;
        QCOMPARE(run(kBin + QStringLiteral("/quillon_screenshot"), {target}).exitCode, 0);
    }

    static QString historyFolder()
    {
        return qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/quillon/history");
    }

    // Whether some version in the history holds exactly text.
    static bool historyHolds(const QString &text)
    {
        const QDir place(historyFolder());
        for (const QString &key : place.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString &name : QDir(place.filePath(key)).entryList({"*.txt"}))
                if (readFile(place.filePath(key) + u'/' + name) == text)
                    return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/e2e-quillon.log"));
        for (const char *tool : {"xdotool", "openbox", "trayer"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        const QString desktop = DesktopTools::startDesktop(m_x);
        QVERIFY2(desktop.isEmpty(), qPrintable(desktop));
        startApp();
    }

    void cleanupTestCase()
    {
        stopApp();
        m_x.stop();
    }

    void emptiedNoteComesBackFromHistory()
    {
        openEditor();
        if (QTest::currentTestFailed())
            return;
        type(QStringLiteral(" e2e-history-kept "));
        // Up to the last key typed, the space after the word.
        QVERIFY2(
            QTest::qWaitFor([] { return onlyNote().contains(u"e2e-history-kept "); }, kTimeoutMs),
            "the typed text was not saved");
        const QString typed = onlyNote();

        xdotool({"key", "ctrl+a", "BackSpace"});
        QVERIFY2(QTest::qWaitFor([] { return onlyNote().isEmpty() && noteFiles().size() == 1; },
                                 kTimeoutMs),
                 "the emptied note was not saved");

        xdotool({"key", "ctrl+shift+h"});
        // The version the emptying replaced is on disk, outside the notes folder.
        QVERIFY(QTest::qWaitFor([&] { return historyHolds(typed); }, kTimeoutMs));
        shoot(QStringLiteral("history-list.png"));
        // The newest version is chosen; Return restores it through the ordinary save.
        xdotool({"key", "Return"});
        QVERIFY2(QTest::qWaitFor([&] { return onlyNote() == typed; }, kTimeoutMs),
                 "the restored text was not saved");
        shoot(QStringLiteral("history-restored.png"));
        // The keyboard is back in the note: typing goes on where the text is.
        type(QStringLiteral("Z"));
        QVERIFY2(QTest::qWaitFor([&] { return onlyNote().size() == typed.size() + 1; }, kTimeoutMs),
                 "typing after the restore did not reach the note");
        QVERIFY(onlyNote().contains(u'Z'));
    }

    // A note another program deleted is listed under "recently deleted" and comes back, with
    // the keyboard, as a new note.
    void noteDeletedElsewhereComesBack()
    {
        stopApp();
        const QString gone = notesFolder() + QStringLiteral("/xoa-o-noi-khac.md");
        const QString text = QStringLiteral("e2e-deleted Danh sách việc cần làm");
        writeFromOutside(gone, text);
        startApp(); // loads it
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QFile::remove(gone));
        openEditor();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(QTest::qWaitFor([&] { return historyHolds(text); }, kTimeoutMs),
                 "the deleted note's text was not kept");
        xdotool({"key", "ctrl+shift+h"});
        xdotool({"key", "End"}); // the deleted notes come last
        shoot(QStringLiteral("history-recently-deleted.png"));
        xdotool({"key", "Return"});
        QVERIFY2(QTest::qWaitFor(
                     [&] {
            for (const QString &name : noteFiles())
                if (readFile(notesFolder() + u'/' + name) == text)
                    return true;
            return false;
                     },
                     kTimeoutMs),
                 "the deleted note did not come back");
        QVERIFY(!QFile::exists(gone)); // a new note of its own, not the other program's name
    }
};

QUILLON_E2E_MAIN(HistoryEndToEndTest)

#include "HistoryEndToEndTest.moc"
