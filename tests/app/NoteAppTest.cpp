// SPDX-License-Identifier: GPL-3.0-or-later
#include "NoteAppFixture.h"
#include "app/NoteApp.h"
#include "app/PopupWindow.h"
#include "ui/NotesView.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTimer>

// Follows a NoteApp from start to quit and checks what reaches the disk: the welcome note, the
// edits still pending when the popup closes or the app quits, and the text that cannot be saved.
// Cases put files and settings in place first, then construct the app and call start(), because
// that is when the folder is read. Edits go in through the store or the editor, and the files are
// read back directly to see whether they were written. Settings and the default folder outlast an
// app object, so a second app in the same case acts as the next start.
class NoteAppTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareAppTests(); }
    void init() { resetAppState(); }

    void welcomeNoteOnlyIntoAnEmptyFolder()
    {
        const QString folder = NoteStore::defaultFolder();
        {
            // The inner scope destroys the first app before the second one starts, as with two
            // runs of the program one after the other.
            NoteApp app(appOptions());
            app.start();
            const QStringList files = noteFiles(folder);
            QCOMPARE(files.size(), 1);
            QCOMPARE(TestFiles::readText(folder + u'/' + files.first()), kWelcome);
        }
        NoteApp again(appOptions());
        again.start();
        // Still one file: the second start finds a note in the folder and adds none.
        QCOMPARE(noteFiles(folder).size(), 1);
    }

    void welcomeNoteNotWrittenAgainIntoAnEmptiedFolder()
    {
        const QString folder = NoteStore::defaultFolder();
        {
            NoteApp app(appOptions());
            app.start();
            QCOMPARE(noteFiles(folder).size(), 1);
        }
        // The user deleted it: the folder stays empty at the next start.
        QVERIFY(QDir(folder).removeRecursively());
        // Only the folder was removed. The settings are kept within a case, since resetAppState()
        // runs between cases, so this start still knows that the welcome note was shown.
        NoteApp again(appOptions());
        again.start();
        // noteFiles() gives an empty list both for an empty folder and for one that does not
        // exist, so either passes here.
        QCOMPARE(noteFiles(folder), QStringList());
        QVERIFY(again.store().notes().isEmpty());
    }

    void missingChosenFolderGetsNothing()
    {
        // Only the base folder is made. "usb" and "Notes" are both missing, as when a drive is not
        // plugged in.
        const QString folder = TestEnvironment::instance().makeFolder("app-missing") + "/usb/Notes";
        QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon"))
            .setValue(NoteSettings::folderKey, folder);
        NoteApp app(appOptions());
        app.start();
        app.toggle(); // an opening reads the folder again
        // Neither the start nor the opening may create the folder: notes written there would end
        // up beside the real ones once the drive is back.
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(app.store().notes().isEmpty());
        QVERIFY(app.store().message() && app.store().message()->contains(folder));
        // Said in the list too, where "no notes yet" would be untrue.
        auto *view = qobject_cast<NotesView *>(app.popup()->content());
        QVERIFY(view);
        QCOMPARE(view->emptyLabel()->text(), QStringLiteral("Không tìm thấy thư mục ghi chú"));
        // The choice stays in the settings, so the app does not quietly turn to its default
        // folder.
        QCOMPARE(QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon"))
                     .value(NoteSettings::folderKey)
                     .toString(),
                 folder);
        app.toggle();
    }

    void folderWithAReadableNoteGetsNoWelcome()
    {
        QVERIFY(QDir().mkpath(NoteStore::defaultFolder()));
        TestFiles::writeText(NoteStore::defaultFolder() + QStringLiteral("/mine.md"),
                             QStringLiteral("mine"));
        NoteApp app(appOptions());
        app.start();
        // The exact list shows two things: the user's file is still there, and no welcome note
        // joined it.
        QCOMPARE(noteFiles(NoteStore::defaultFolder()), QStringList{QStringLiteral("mine.md")});
    }

    void withoutATrayOnlyAHandStartOpensThePopup_data()
    {
        QTest::addColumn<bool>("autostart");
        QTest::addColumn<bool>("open");
        QTest::newRow("started by hand") << false << true;
        QTest::newRow("started at login") << true << false;
    }

    void withoutATrayOnlyAHandStartOpensThePopup()
    {
        QFETCH(bool, autostart);
        QFETCH(bool, open);
        // prepareAppTests() took the session bus address out of the environment, so no tray host
        // can be reached and trayIcon() stays null.
        NoteApp app(appOptions(autostart));
        app.start();
        QVERIFY(!app.trayIcon());
        QCOMPARE(app.popup()->isVisible(), open);
        // Checked in both rows, so the popup has its size even when it has not been shown yet.
        QCOMPARE(app.popup()->size(), QSize(620, 440));
        // Qt::Tool is made of several bits and testFlag() asks for all of them, so a plain window
        // or dialog would not pass.
        QVERIFY(app.popup()->windowFlags().testFlag(Qt::Tool));
        QVERIFY(app.popup()->windowFlags().testFlag(Qt::FramelessWindowHint));
    }

    void closingThePopupWritesPendingEdits_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("toggle") << "toggle";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("second instance") << "message";
    }

    void closingThePopupWritesPendingEdits()
    {
        QFETCH(QString, how);
        NoteApp app(appOptions());
        app.start();
        app.toggle();
        QVERIFY(app.popup()->isVisible());
        // The welcome note from start() is the only note, so first() is safe to use and names its
        // file.
        const QString path = app.store().notes().first().path;
        app.store().update(path, QStringLiteral("gõ dở dang"));
        // The edit must still be waiting here; had it been written already, the check of the file
        // below would prove nothing about closing.
        QCOMPARE(app.store().pendingCount(), 1);

        if (how == QLatin1String("toggle"))
            app.toggle();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(app.popup(), Qt::Key_Escape);
        else
            app.handleMessage("toggle");

        QVERIFY(!app.popup()->isVisible());
        QCOMPARE(app.store().pendingCount(), 0);
        QCOMPARE(TestFiles::readText(path), QStringLiteral("gõ dở dang"));
    }

    void autostartMessageNeverOpens()
    {
        NoteApp app(appOptions());
        app.start();
        // The counterpart of "toggle" in the case above: a second instance started at login leaves
        // a hidden popup hidden.
        app.handleMessage("autostart");
        QVERIFY(!app.popup()->isVisible());
    }

    void quittingWritesPendingEdits()
    {
        NoteApp app(appOptions());
        app.start();
        const QString path = app.store().notes().first().path;
        app.store().update(path, QStringLiteral("trước khi thoát"));
        // The event loop is not running here, so quit() itself returns; the flush must be done.
        describe(app.menu());
        // findAction() compares the title alone. The shortcut that describe() puts after a tab is
        // not part of it.
        findAction(app.menu(), QStringLiteral("Thoát Quillon"))->trigger();
        QCOMPARE(TestFiles::readText(path), QStringLiteral("trước khi thoát"));
    }

    // A key typed into the editor just before quitting: the editor still holds the text (the
    // store takes it when it needs it), and quitting writes it.
    void quittingRightAfterAKeyWritesIt()
    {
        NoteApp app(appOptions());
        app.start();
        app.toggle();
        const QString path = app.store().notes().first().path;
        QPlainTextEdit *editor = app.popup()->findChild<QPlainTextEdit *>();
        QVERIFY(editor);
        editor->setFocus();
        // At the end of the text, so that the key gives exactly the welcome text plus "!".
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, "!");
        // The typed text counts as pending although only the editor holds it, and the file is
        // still unchanged. Both have to be true for the quit below to be what writes it.
        QCOMPARE(app.store().pendingCount(), 1);
        QCOMPARE(TestFiles::readText(path), kWelcome);
        describe(app.menu());
        findAction(app.menu(), QStringLiteral("Thoát Quillon"))->trigger();
        QCOMPARE(TestFiles::readText(path), kWelcome + QStringLiteral("!"));
    }

    // Text whose save fails goes to a recovery file at quit; when even that cannot be written,
    // the first quit stays and shows why.
    void quittingKeepsTextThatCannotBeSaved_data()
    {
        QTest::addColumn<bool>("recoveryBlocked");
        QTest::newRow("recovery file written") << false;
        QTest::newRow("nowhere to keep it") << true;
    }

    void quittingKeepsTextThatCannotBeSaved()
    {
        QFETCH(bool, recoveryBlocked);
        const QString recovered = NoteStore::recoveryFolder();
        // The second place for recovered text: a folder "recovered" beside the default notes
        // folder. Both places have to be blocked for the second row.
        const QString fallback = QFileInfo(NoteStore::defaultFolder()).path() + "/recovered";
        // A file left from an earlier row could otherwise pass for one written by this quit.
        QDir(recovered).removeRecursively();
        if (recoveryBlocked) {
            QVERIFY(QDir().mkpath(QFileInfo(recovered).path()));
            QVERIFY(QDir().mkpath(QFileInfo(fallback).path()));
            // A plain file under the folder's name keeps the folder from being created. The parent
            // has to exist first, or the file itself could not be written.
            TestFiles::writeText(recovered, QStringLiteral("in the way"));
            TestFiles::writeText(fallback, QStringLiteral("in the way"));
        }
        // Declared before the app, so it runs after the app is destroyed, and also when a check
        // fails. The plain files of the blocked row go with QFile::remove(), the real folder of
        // the other row with removeRecursively().
        const auto unblock = qScopeGuard([&] {
            QFile::remove(recovered);
            QFile::remove(fallback);
            QDir(recovered).removeRecursively(); // no news for the next start
        });
        NoteApp app(appOptions());
        app.start();
        const QString path = app.store().notes().first().path;
        QVERIFY(QFile::remove(path));
        // A folder now has the note's name, so no file can be written or moved to that path.
        QVERIFY(QDir().mkdir(path)); // the save fails
        app.store().update(path, QStringLiteral("không lưu được"));
        describe(app.menu());
        findAction(app.menu(), QStringLiteral("Thoát Quillon"))->trigger();
        if (!recoveryBlocked) {
            // The recovered file keeps the name of the note, which is how its text can be found
            // again.
            QCOMPARE(TestFiles::readText(recovered + u'/' + QFileInfo(path).fileName()),
                     QStringLiteral("không lưu được"));
            QVERIFY(!app.popup()->isVisible());
            return;
        }
        // The quit did not go through: the popup opens so that the store's message can be seen.
        QVERIFY(app.popup()->isVisible());
        QVERIFY(app.store().message());
        QVERIFY(app.store().message()->startsWith(QStringLiteral("Không lưu được ghi chú: ")));
    }

    // The folder is read once at start; the watch set up before that read spares the first
    // opening a second one, and an opening after another program's change still sees it. Also
    // for a chosen folder reached through a link in the home folder (a synced folder elsewhere).
    void firstOpeningDoesNotReadTheFolderAgain_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("app's own folder") << false;
        QTest::newRow("chosen folder through a link") << true;
    }
    void firstOpeningDoesNotReadTheFolderAgain()
    {
        QFETCH(bool, linked);
        QString folder = NoteStore::defaultFolder();
        if (linked) {
            const QString base = TestEnvironment::instance().makeFolder("app-linked");
            QVERIFY(QDir().mkpath(base + "/synced"));
            // The first argument is the existing folder, the second the link to it.
            QVERIFY(QFile::link(base + "/synced", base + "/notes"));
            folder = base + "/notes";
            QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon"))
                .setValue(NoteSettings::folderKey, folder);
        }
        QVERIFY(QDir().mkpath(folder));
        TestFiles::writeText(folder + QStringLiteral("/mine.md"), QStringLiteral("mine"));
        NoteApp app(appOptions());
        app.start();
        // The store keeps the path as it was chosen; the link is not replaced by the folder behind
        // it.
        QCOMPARE(app.store().folder(), folder);
        // One scan for the start. The same count after the first opening means that the opening
        // used what was already read.
        QCOMPARE(app.store().scanCount(), 1U);
        app.toggle();
        QVERIFY(app.popup()->isVisible());
        QCOMPARE(app.store().scanCount(), 1U);
        app.toggle();

        TestFiles::writeText(folder + QStringLiteral("/theirs.md"), QStringLiteral("theirs"));
        // The test does not wait between the write and this opening, so the opening itself has to
        // notice the change. Two notes: "mine" and "theirs".
        app.toggle();
        QCOMPARE(app.store().notes().size(), 2);
        app.toggle();
    }

    void openingRereadsTheFolder()
    {
        NoteApp app(appOptions());
        app.start();
        QCOMPARE(app.store().notes().size(), 1);
        // Written before the first opening, so what was read at the start is already out of date
        // when the popup appears.
        TestFiles::writeText(NoteStore::defaultFolder() + QStringLiteral("/from elsewhere.md"),
                             QStringLiteral("viết bằng trình khác"));
        app.toggle();
        QCOMPARE(app.store().notes().size(), 2);
    }
};

// The popup and its editor are widgets, so a QApplication is needed here as well.
QUILLON_TEST_MAIN_WITH(QApplication, NoteAppTest)
#include "NoteAppTest.moc"
