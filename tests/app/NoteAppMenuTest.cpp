// SPDX-License-Identifier: GPL-3.0-or-later
#include "NoteAppFixture.h"
#include "app/AboutDialog.h"
#include "app/NoteApp.h"
#include "app/PopupWindow.h"
#include "ui/NotesView.h"

#include <QRegularExpression>
#include <QScopeGuard>

// Drives the tray menu of a real NoteApp by its item titles and checks what each item does to the
// app, the settings and the disk. Each case builds its own app on the state that resetAppState()
// left, starts it, and calls describe(), which sends aboutToShow, before findAction() looks for an
// item. Folder choosers and openers are replaced by lambdas, so that no dialog or file manager of
// the desktop is needed. Alerts are looked up among the application's own windows.
class NoteAppMenuTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareAppTests(); }
    void init() { resetAppState(); }

    void menuInVietnamese()
    {
        NoteApp app(appOptions());
        app.start();
        // The whole list is compared, so a moved, added or missing item fails too. Vietnamese is
        // checked because resetAppState() chose it, and the login item is unchecked because the
        // same reset removed it.
        const QStringList expected{
            QStringLiteral("Mở Quillon (Ctrl+Alt+N)"),
            QStringLiteral("Mở thư mục ghi chú"),
            QStringLiteral("Đổi thư mục lưu ghi chú…"),
            QStringLiteral("-"),
            QStringLiteral("[ ] Mở cùng máy"),
            QStringLiteral("> Ngôn ngữ: [ ] Theo hệ thống, [x] Tiếng Việt, [ ] English"),
            QStringLiteral("Kiểm tra cập nhật…"),
            QStringLiteral("Giới thiệu Quillon " QUILLON_TEST_VERSION),
            QStringLiteral("Thoát Quillon\tCtrl+Q"),
        };
        QCOMPARE(describe(app.menu()), expected);
    }

    void languageItemSwitchesTheMenuLanguage()
    {
        NoteApp app(appOptions());
        app.start();
        // Called only for the aboutToShow it sends, so that the menu is filled before an item is
        // looked up.
        describe(app.menu());
        QAction *english = findAction(app.menu(), QStringLiteral("English"));
        QVERIFY(english);
        english->trigger();
        QCOMPARE(Lang::shared().choice(), AppLanguage::En);
        // A second aboutToShow brings the menu up to date with the new language. Items found
        // before it, such as "english", should not be used after it.
        const QStringList lines = describe(app.menu());
        QCOMPARE(lines.first(), QStringLiteral("Open Quillon (Ctrl+Alt+N)"));
        // Index 5 is the language submenu: three folder and window items, the separator and the
        // login item come before it. The language names stay in their own language, only "Follow
        // system" is translated.
        QCOMPARE(lines.at(5),
                 QStringLiteral("> Language: [ ] Follow system, [ ] Tiếng Việt, [x] English"));
        QCOMPARE(lines.last(), QStringLiteral("Quit Quillon\tCtrl+Q"));
        // Rebuilt menus do not pile up old submenus.
        QTRY_COMPARE(app.menu()->findChildren<QMenu *>(Qt::FindDirectChildrenOnly).size(), 1);
    }

    void loginItemFollowsTheSystem()
    {
        NoteApp app(appOptions());
        app.start();
        describe(app.menu());
        findAction(app.menu(), QStringLiteral("Mở cùng máy"))->trigger();
        QVERIFY(LoginItem::isEnabled());
        // The entry has to start this very executable, and with --autostart, which is how the app
        // tells a login from a start by hand.
        QVERIFY(TestFiles::readText(LoginItem::autostartPath())
                    .contains(LoginItem::execArgument(QCoreApplication::applicationFilePath()) +
                              QStringLiteral(" --autostart")));
        QVERIFY(describe(app.menu()).contains(QStringLiteral("[x] Mở cùng máy")));

        // Switched off by the desktop's own settings: no checkmark, and the item turns it on again.
        TestFiles::writeText(LoginItem::autostartPath(),
                             TestFiles::readText(LoginItem::autostartPath()) +
                                 QStringLiteral("Hidden=true\n"));
        // Hidden=true makes an autostart entry count as absent although its file still exists, so
        // looking for the file alone would give the wrong checkmark.
        QVERIFY(describe(app.menu()).contains(QStringLiteral("[ ] Mở cùng máy")));
        findAction(app.menu(), QStringLiteral("Mở cùng máy"))->trigger();
        QVERIFY(LoginItem::isEnabled());

        // The item is on again at this point, so this trigger switches it off, and that removes
        // the file rather than marking it hidden.
        findAction(app.menu(), QStringLiteral("Mở cùng máy"))->trigger();
        QVERIFY(!QFileInfo::exists(LoginItem::autostartPath()));
        QVERIFY(describe(app.menu()).contains(QStringLiteral("[ ] Mở cùng máy")));
    }

    void loginItemFailureIsLogged()
    {
        // A folder where the entry should be: the item cannot be written, and says so in the log.
        QVERIFY(QDir().mkpath(LoginItem::autostartPath()));
        // A failed QVERIFY returns from the function at once. The guard removes the folder on that
        // path too, so the cases after this one can write their entry.
        const auto cleanup =
            qScopeGuard([] { QDir(LoginItem::autostartPath()).removeRecursively(); });
        NoteApp app(appOptions());
        app.start();
        describe(app.menu());
        // Has to come before the trigger that logs the warning. It also makes the case fail if the
        // warning never comes, and the ".+" asks for a reason after the colon.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Cannot add the login item: .+")));
        findAction(app.menu(), QStringLiteral("Mở cùng máy"))->trigger();
        QVERIFY(!LoginItem::isEnabled());
        // The checkmark shows the state of the system, not the click that failed.
        QVERIFY(describe(app.menu()).contains(QStringLiteral("[ ] Mở cùng máy")));
    }

    void revealOpensTheNotesFolder()
    {
        NoteApp app(appOptions());
        QStringList opened;
        // Records the path instead of opening it, so the case can check which folder was asked for
        // and how often.
        app.setFolderOpener([&opened](const QString &folder) { opened << folder; });
        app.start();
        describe(app.menu());
        findAction(app.menu(), QStringLiteral("Mở thư mục ghi chú"))->trigger();
        QCOMPARE(opened, QStringList{NoteStore::defaultFolder()});
    }

    void chooseFolderMovesTheNotes()
    {
        NoteApp app(appOptions());
        const QString target = TestEnvironment::instance().makeFolder(QStringLiteral("Synced"));
        // Answers in place of the folder dialog. The path is captured by value, so the chooser
        // does not depend on the local variable.
        app.setFolderChooser([target](QWidget *) { return std::optional<QString>(target); });
        app.start();
        app.chooseFolder();
        QCOMPARE(app.store().folder(), target);
        // The one file is the welcome note from start(). It is counted in both folders, because a
        // copy left behind would mean that the notes were not moved.
        QCOMPARE(noteFiles(target).size(), 1);
        QVERIFY(noteFiles(NoteStore::defaultFolder()).isEmpty());
        // Remembered as given, for the next start.
        QCOMPARE(QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon"))
                     .value(NoteSettings::folderKey)
                     .toString(),
                 target);
    }

    void chooseFolderCancelledChangesNothing()
    {
        NoteApp app(appOptions());
        // An empty optional is the answer of a user who cancels the dialog.
        app.setFolderChooser([](QWidget *) { return std::optional<QString>(); });
        app.start();
        app.chooseFolder();
        QCOMPARE(app.store().folder(), NoteStore::defaultFolder());
        QCOMPARE(noteFiles(NoteStore::defaultFolder()).size(), 1);
    }

    void refusedFolderShowsTheStoresExplanation()
    {
        NoteApp app(appOptions());
        app.setFolderChooser(
            [](QWidget *) { return std::optional<QString>(QStringLiteral("/etc")); });
        app.start();
        app.toggle(); // the alert must not close the popup

        QString text;
        QString informative;
        // The alert keeps chooseFolder() from returning until it is answered. The timer is
        // therefore set first: it fires in the event loop that runs while the alert is open, notes
        // both texts and accepts it.
        QTimer::singleShot(0, this, [&] {
            auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // Without an alert both strings stay empty, and the comparison after chooseFolder()
            // reports that.
            if (!alert)
                return;
            text = alert->text();
            informative = alert->informativeText();
            alert->accept();
        });
        app.chooseFolder();
        QCOMPARE(text, QStringLiteral("Không đổi được thư mục ghi chú"));
        // Only the opening sentence is fixed here; the reason that follows is shown if the check
        // fails.
        QVERIFY2(informative.startsWith(QStringLiteral("Chưa đổi thư mục.")),
                 qPrintable(informative));
        QCOMPARE(app.store().folder(), NoteStore::defaultFolder());
        QCOMPARE(noteFiles(NoteStore::defaultFolder()).size(), 1);
        // A refused folder must not be remembered either, or the next start would try to use it.
        QVERIFY(!QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon"))
                     .contains(NoteSettings::folderKey));
        QVERIFY(app.popup()->isVisible());
    }

    void folderThatNothingOpensIsNamedInAnAlert()
    {
        // No session bus (so no file manager) and no URL handler on the PATH.
        const QByteArray path = qgetenv("PATH");
        // The environment belongs to the whole process, so the old PATH is put back as soon as the
        // trigger returns, before any check can leave the function.
        qputenv(
            "PATH",
            TestEnvironment::instance().makeFolder(QStringLiteral("no-programs")).toLocal8Bit());
        NoteApp app(appOptions());
        app.start();
        describe(app.menu());
        findAction(app.menu(), QStringLiteral("Mở thư mục ghi chú"))->trigger();
        qputenv("PATH", path);
        QMessageBox *alert = nullptr;
        // The failure can become known after the trigger has returned, so the alert is polled for,
        // up to ten seconds. The assignment inside the condition keeps the box that was found.
        QTRY_VERIFY_WITH_TIMEOUT((alert = visibleAlert()) != nullptr, 10000);
        QCOMPARE(alert->text(), QStringLiteral("Không mở được thư mục ghi chú"));
        QCOMPARE(alert->informativeText(), NoteStore::defaultFolder());
        // visibleAlert() looks through all top-level windows, so a box left open could be taken
        // for the alert of another case.
        alert->close();
    }

    void aboutShowsVersionAndBuild()
    {
        NoteApp app(appOptions());
        app.start();
        describe(app.menu());
        // The version macro is a string literal that the compiler joins to the title, so the
        // lookup matches only the item that shows this build's version.
        findAction(app.menu(), QStringLiteral("Giới thiệu Quillon " QUILLON_TEST_VERSION))
            ->trigger();
        QVERIFY(app.aboutDialog());
        QVERIFY(app.aboutDialog()->isVisible());
        QVERIFY(app.aboutDialog()->versionLine().contains(QStringLiteral(QUILLON_TEST_VERSION)));
        QVERIFY(app.aboutDialog()->versionLine().contains(QStringLiteral(QUILLON_TEST_BUILD)));
        app.aboutDialog()->close();
    }
};

// Menus and message boxes are widgets, so these cases need a QApplication.
QUILLON_TEST_MAIN_WITH(QApplication, NoteAppMenuTest)
#include "NoteAppMenuTest.moc"
