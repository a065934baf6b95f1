// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopTools.h"
#include "TestEnvironment.h"
#include "XServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>

#include "EndToEndFixture.h"

class EndToEndTest : public EndToEndFixture {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/e2e-quillon.log"));
        // The tool's name doubles as the failure message, so a missing program is named here
        // before the desktop needs it.
        for (const char *tool : {"xdotool", "openbox", "trayer", "xmessage"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        const QString desktop = DesktopTools::startDesktop(m_x);
        QVERIFY2(desktop.isEmpty(), qPrintable(desktop));
    }

    void firstStartWritesOneWelcomeNote()
    {
        startApp();
        // The tray icon, which startApp() waits for, says nothing about the file yet, so the note
        // is polled for before its text is compared.
        QVERIFY(QTest::qWaitFor([] { return noteFiles().size() == 1; }, kTimeoutMs));
        QCOMPARE(onlyNote(), kWelcome);
    }

    void trayClicksShowThePopupBelowTheIconAndHideIt()
    {
        const QRect icon = *trayIcon();
        clickTray();
        waitPopup(true);
        const QRect r = *popup();
        // QRect::bottom() is top + height - 1: an icon at y 0 and 24 high has bottom 23, so the
        // popup has to start at 24, touching the icon without covering it.
        QCOMPARE(r.top(), icon.bottom() + 1);
        // The right edge is inclusive too: 1279 is the last column of the 1280 wide screen that
        // startDesktop() sets up by default.
        QVERIFY(r.left() >= 0 && r.right() < 1280);
        saveScreenshot();
        QTest::qWait(kAfterDoubleClickMs);
        clickTray();
        waitPopup(false);
    }

    // Counts are taken first because the log already holds the popup openings of the case before;
    // only the difference belongs to these two clicks. With 80 ms between the clicks, polling for
    // the window could miss the short time it is open.
    void fastSecondClickStillToggles()
    {
        // The second click of a double click arrives as its own event and must close again.
        // Both clicks are seen in the app's log: it opened the popup, then closed it.
        const int opened = appLogCount("Popup opened");
        const int closed = appLogCount("Popup closed");
        const QPoint at = trayIcon()->center();
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat",
                 "2", "--delay", "80", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(appLogCount("Popup opened"), opened + 1, kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(appLogCount("Popup closed"), closed + 1, kTimeoutMs);
        waitPopup(false);
    }

    void hotKeyTogglesWhileAnotherWindowIsActive()
    {
        // Until this call m_otherWindow is empty and activateOtherWindow() does nothing; from here
        // on each startApp() hands the focus to this window.
        startOtherWindow();
        const QString otherId = m_otherWindow;
        activateOtherWindow();

        xdotool({"key", "ctrl+alt+n"});
        waitPopup(true);
        // The popup can be visible a moment before it is active. The next key press is meant to
        // reach the app while its popup is the active window, so wait until the other window no
        // longer is.
        QVERIFY(QTest::qWaitFor(
            [&otherId] { return xdotool({"getactivewindow"}).out.trimmed() != otherId; },
            kTimeoutMs));
        xdotool({"key", "ctrl+alt+n"});
        waitPopup(false);

        // Another application becoming active closes the popup.
        xdotool({"key", "ctrl+alt+n"});
        waitPopup(true);
        xdotool({"windowactivate", "--sync", otherId});
        waitPopup(false);
    }

    void toggleCommandTogglesTheRunningApp()
    {
        const QString program = kBin + QStringLiteral("/quillon");
        // run() gives -1 when the program has not ended after ten seconds, so code 0 also shows
        // that this second process did not stay behind as another running app.
        QCOMPARE(run(program, {QStringLiteral("--toggle")}).exitCode, 0);
        waitPopup(true);
        QCOMPARE(run(program, {}).exitCode, 0);
        waitPopup(false);
    }

    void typingIsSavedAfterTheDelay()
    {
        openEditor();
        // A failed check inside a helper returns only from that helper, so the case has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
        type(QStringLiteral(" e2e-delay"));
        QVERIFY2(QTest::qWaitFor([] { return onlyNote().contains("e2e-delay"); }, kTimeoutMs),
                 qPrintable(onlyNote()));
        // Still open, so the text was saved by the delay and not by closing.
        QVERIFY(popup());
        xdotool({"key", "ctrl+alt+n"});
        waitPopup(false);
    }

    void closingThePopupWritesAtOnce()
    {
        openEditor();
        if (QTest::currentTestFailed())
            return;
        type(QStringLiteral(" e2e-close"));
        xdotool({"key", "Escape"});
        waitPopup(false);
        // Killed without a chance to run its save timer: only the close itself can have saved.
        stopApp(SIGKILL);
        QVERIFY2(onlyNote().contains("e2e-close"), qPrintable(onlyNote()));
    }

    void secondStartWritesNoWelcome()
    {
        startApp();
        QCOMPARE(noteFiles().size(), 1);
        QVERIFY(onlyNote().contains("e2e-close"));
    }

    void terminationWritesAPendingEdit()
    {
        openEditor();
        if (QTest::currentTestFailed())
            return;
        type(QStringLiteral(" e2e-term"));
        // The popup is not closed first, so the edit has to reach the disk by the time the process
        // ends; stopApp() also demands exit code 0.
        stopApp(SIGTERM);
        QVERIFY2(onlyNote().contains("e2e-term"), qPrintable(onlyNote()));
    }

    void autostartEntryFromTheMenuIsValid()
    {
        startApp();
        const QString entry =
            TestEnvironment::instance().configHome() + "/autostart/quillon.desktop";
        // A file already there would let the wait below pass without the menu doing anything.
        QVERIFY(!QFileInfo::exists(entry));
        clickTray(3);
        // The tray icon is one window and the menu the second; the popup is closed here.
        QVERIFY(QTest::qWaitFor([] { return appWindows().size() >= 2; }, kTimeoutMs));
        // Open, folder, change folder, (separator), "Mở cùng máy".
        xdotool({"key", "Down", "Down", "Down", "Down", "Return"});
        QVERIFY(QTest::qWaitFor([&entry] { return QFileInfo::exists(entry); }, kTimeoutMs));
        const DesktopTools::Result validate = run(QStringLiteral("desktop-file-validate"), {entry});
        QVERIFY2(validate.exitCode == 0, qPrintable(validate.out));
        // The line break right after the option makes sure that no further argument follows it.
        QVERIFY(readFile(entry).contains("Exec=\"" + kBin + "/quillon\" --autostart\n"));
        stopApp();
    }

    void hotKeyHeldElsewhereStillLeavesTheTray()
    {
        QProcess *grabber = new QProcess;
        grabber->start(kBin + QStringLiteral("/quillon_keygrab"));
        // The helper prints only once its grabs are in place, so the app started next finds the
        // key taken: X gives a key combination on a window to one client at a time.
        QVERIFY(grabber->waitForReadyRead(kTimeoutMs));
        QVERIFY(grabber->readAll().startsWith("grabbed"));

        startApp();
        clickTray();
        waitPopup(true);
        QTest::qWait(kAfterDoubleClickMs);
        clickTray();
        waitPopup(false);
        stopApp();
        XServer::stopProcess(grabber);
        delete grabber;
    }

    void quittingFromTheMenuWritesAPendingEdit()
    {
        startApp();
        openEditor();
        if (QTest::currentTestFailed())
            return;
        type(QStringLiteral(" e2e-quit"));
        clickTray(3);
        // Icon and popup already make two windows here, so a count of two would not prove that the
        // menu is open. Either a visible window without a name or a third window does.
        QVERIFY(QTest::qWaitFor(
            [] {
            return !xdotool({"search", "--onlyvisible", "--classname", "quillon", "--name", "^$"})
                        .out.isEmpty() ||
                   appWindows().size() >= 3;
            },
            kTimeoutMs));
        // The last item, "Thoát Quillon".
        xdotool({"key", "Up", "Return"});
        // stopApp() would send SIGTERM and hide whether the menu item worked, so the process must
        // end by itself. The exit code is read before stopClient() forgets the process, and m_app
        // is cleared so that a later stopApp() returns at once.
        QVERIFY(m_app->waitForFinished(kTimeoutMs));
        QCOMPARE(m_app->exitCode(), 0);
        m_x.stopClient(m_app);
        m_app = nullptr;
        QVERIFY2(onlyNote().contains("e2e-quit"), qPrintable(onlyNote()));
    }

    // Ctrl+N from the search field: what is typed next lands in the new note.
    void newNoteTakesTheTyping()
    {
        startApp();
        openEditor();
        if (QTest::currentTestFailed())
            return;
        click(popup()->topLeft() + QPoint(100, 22)); // the search field
        xdotool({"key", "ctrl+n"});
        // Typing waits for the second file, so that the keys do not arrive before the new note
        // exists.
        QVERIFY(QTest::qWaitFor([] { return noteFiles().size() == 2; }, kTimeoutMs));
        type(QStringLiteral("e2e-new"));
        xdotool({"key", "Escape"});
        waitPopup(false);
        // The new file's name is not known, so all notes are searched. The exact match also shows
        // that no typed letter went astray.
        QVERIFY(QTest::qWaitFor(
            [] {
            const QStringList files = noteFiles();
            return std::any_of(files.cbegin(), files.cend(), [](const QString &name) {
                return readFile(notesFolder() + u'/' + name) == QLatin1String("e2e-new");
            });
            },
            kTimeoutMs));
    }

    void outsideChangesShowWhileThePopupIsOpen()
    {
        stopApp();
        startApp();
        openEditor();
        if (QTest::currentTestFailed())
            return;
        const int count = int(noteFiles().size());
        // The note in the editor, found by its text.
        const QString before = editorText();
        QString note;
        // The window does not tell which file it shows, so the note is identified by having the
        // same text as the editor.
        for (const QString &name : noteFiles()) {
            if (readFile(notesFolder() + u'/' + name) == before)
                note = notesFolder() + u'/' + name;
        }
        QVERIFY2(!note.isEmpty(), qPrintable(before));

        // Rewritten by another program while shown: the editor follows, and typing then saves
        // on top of the new text without a conflict copy.
        const QString rewritten = QStringLiteral("Viết lại bởi chương trình khác\ndòng hai");
        writeFromOutside(note, rewritten);
        QString shown;
        // Each poll through editorText() ends with Ctrl+End, which leaves the cursor after the
        // last letter; that is why the text typed next is expected at the very end.
        QVERIFY2(QTest::qWaitFor([&] { return (shown = editorText()) == rewritten; }, kTimeoutMs),
                 qPrintable(shown));
        type(QStringLiteral(" e2e-after"));
        QVERIFY2(
            QTest::qWaitFor([&] { return readFile(note) == rewritten + " e2e-after"; }, kTimeoutMs),
            qPrintable(readFile(note)));
        QCOMPARE(noteFiles().size(), count);

        // A file added by another program is listed: the search finds it and shows it.
        writeFromOutside(notesFolder() + QStringLiteral("/tu-noi-khac.md"),
                         QStringLiteral("e2e-added ghi chú mới"));
        xdotool({"key", "ctrl+f"});
        type(QStringLiteral("e2e-added"));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
            // Back into the search field (its text stays), to the first note found, to the editor.
            xdotool({"key", "ctrl+f", "Down", "Return"});
            return (shown = editorText()) == QStringLiteral("e2e-added ghi chú mới");
                     },
                     kTimeoutMs),
                 qPrintable(shown));
        QCOMPARE(noteFiles().size(), count + 1);
        QVERIFY(noteFiles().filter(QStringLiteral("xung đột")).isEmpty());
        xdotool({"key", "Escape"});
        waitPopup(false);
        stopApp();
    }

    // Another program deletes the note being typed in: the next words go to the search field
    // (where the focus went), never into another note, and the deleted note stays deleted.
    void deletedOpenNoteTakesNoKeys()
    {
        stopApp();
        writeFromOutside(notesFolder() + QStringLiteral("/giu-lai.md"), QStringLiteral("e2e-kept"));
        startApp();
        openEditor();
        if (QTest::currentTestFailed())
            return;
        const QString before = editorText();
        QString note;
        QMap<QString, QString> others;
        for (const QString &name : noteFiles()) {
            const QString path = notesFolder() + u'/' + name;
            if (note.isEmpty() && readFile(path) == before)
                note = path;
            else
                others.insert(path, readFile(path));
        }
        QVERIFY2(!note.isEmpty() && !others.isEmpty(), qPrintable(before));

        // A query that finds nothing, then back into the editor (its note stays there): the
        // search field holds text the clipboard can tell apart.
        xdotool({"key", "ctrl+f"});
        type(QStringLiteral("zz"));
        const std::optional<QRect> shown = popup();
        QVERIFY(shown);
        click(shown->topLeft() + QPoint(420, 300));
        QString focused;
        QVERIFY2(QTest::qWaitFor([&] { return (focused = editorText()) == before; }, kTimeoutMs),
                 qPrintable(focused));

        QVERIFY(QFile::remove(note));
        // The app has seen it when the focused control is the search field.
        QVERIFY2(QTest::qWaitFor([&] { return (focused = editorText()) == "zz"; }, kTimeoutMs),
                 qPrintable(focused));
        // Into the field, over its query (still selected by the look above).
        type(QStringLiteral("e2e-gone"));
        QVERIFY2(
            QTest::qWaitFor([&] { return (focused = editorText()) == "e2e-gone"; }, kTimeoutMs),
            qPrintable(focused));
        xdotool({"key", "Escape"}); // the message
        xdotool({"key", "Escape"}); // the popup
        waitPopup(false);
        stopApp();
        QVERIFY(!QFile::exists(note));
        for (auto it = others.cbegin(); it != others.cend(); ++it)
            QCOMPARE(readFile(it.key()), it.value());
        QCOMPARE(noteFiles().size(), others.size());
    }

    void cleanupTestCase()
    {
        // Does nothing when the last case already stopped the app; after a case that broke off
        // early it ends the app while its X server is still there.
        stopApp();
        m_x.stop();
    }
};

QUILLON_E2E_MAIN(EndToEndTest)

#include "EndToEndTest.moc"
