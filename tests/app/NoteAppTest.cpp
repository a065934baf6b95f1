#include "TestEnvironment.h"
#include "app/AboutDialog.h"
#include "app/LoginItem.h"
#include "app/NoteApp.h"
#include "app/PopupWindow.h"
#include "lang/Lang.h"
#include "store/NoteSettings.h"
#include "ui/NotesView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSettings>
#include <QTimer>

namespace {

const QString kWelcome = QStringLiteral(
    "# Chào mừng đến Quillon\n\nBấm Ctrl+Alt+N ở bất kỳ đâu để mở Quillon.\n\n- Ghi chú tự lưu khi bạn "
    "gõ.\n- Mỗi ghi chú là một file Markdown, mở được bằng mọi trình soạn thảo.\n- Bấm chuột phải vào "
    "biểu tượng trên khay hệ thống để mở thư mục ghi chú, hoặc chuyển sang một thư mục được đồng bộ "
    "(Nextcloud, Syncthing, Dropbox…) để dùng trên nhiều máy.");

QStringList noteFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
}

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeFile(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// The menu as its user sees it: one line per item, "-" for the separator, "[x]"/"[ ]" for
// checkable items, "> title: items" for the submenu, the shortcut after a tab.
QStringList describe(QMenu *menu)
{
    emit menu->aboutToShow();
    QStringList lines;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            lines << QStringLiteral("-");
            continue;
        }
        QString line = action->isCheckable() ? (action->isChecked() ? "[x] " : "[ ] ") : QString();
        line += action->iconText();
        if (QMenu *submenu = action->menu()) {
            QStringList items;
            for (QAction *item : submenu->actions())
                items << (item->isChecked() ? "[x] " : "[ ] ") + item->iconText();
            line = QStringLiteral("> ") + line + QStringLiteral(": ") + items.join(QStringLiteral(", "));
        }
        if (!action->shortcut().isEmpty())
            line += u'\t' + action->shortcut().toString();
        lines << line;
    }
    return lines;
}

QAction *findAction(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions()) {
        if (action->iconText() == title)
            return action;
        if (action->menu())
            if (QAction *inner = findAction(action->menu(), title))
                return inner;
    }
    return nullptr;
}

QMessageBox *visibleAlert()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

class NoteAppTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // No tray host of the developer's desktop may take part.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        Lang::shared().setChoice(AppLanguage::Vi);
    }

    void init()
    {
        QDir(NoteStore::defaultFolder()).removeRecursively();
        QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon")).remove(NoteSettings::folderKey);
        QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon")).remove(NoteSettings::welcomeShownKey);
        Lang::shared().setChoice(AppLanguage::Vi);
        LoginItem::set(false);
    }

    void welcomeNoteOnlyIntoAnEmptyFolder()
    {
        const QString folder = NoteStore::defaultFolder();
        {
            NoteApp app({.autostart = true, .hotKey = false});
            app.start();
            const QStringList files = noteFiles(folder);
            QCOMPARE(files.size(), 1);
            QCOMPARE(readFile(folder + u'/' + files.first()), kWelcome);
        }
        NoteApp again({.autostart = true, .hotKey = false});
        again.start();
        QCOMPARE(noteFiles(folder).size(), 1);
    }

    void welcomeNoteNotWrittenAgainIntoAnEmptiedFolder()
    {
        const QString folder = NoteStore::defaultFolder();
        {
            NoteApp app({.autostart = true, .hotKey = false});
            app.start();
            QCOMPARE(noteFiles(folder).size(), 1);
        }
        // The user deleted it: the folder stays empty at the next start.
        QVERIFY(QDir(folder).removeRecursively());
        NoteApp again({.autostart = true, .hotKey = false});
        again.start();
        QCOMPARE(noteFiles(folder), QStringList());
        QVERIFY(again.store().notes().isEmpty());
    }

    void missingChosenFolderGetsNothing()
    {
        const QString folder = TestEnvironment::instance().makeFolder("app-missing") + "/usb/Notes";
        QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon")).setValue(NoteSettings::folderKey, folder);
        NoteApp app({.autostart = true, .hotKey = false});
        app.start();
        app.toggle(); // an opening reads the folder again
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(app.store().notes().isEmpty());
        QVERIFY(app.store().message() && app.store().message()->contains(folder));
        // Said in the list too, where "no notes yet" would be untrue.
        auto *view = qobject_cast<NotesView *>(app.popup()->content());
        QVERIFY(view);
        QCOMPARE(view->emptyLabel()->text(), QStringLiteral("Không tìm thấy thư mục ghi chú"));
        QCOMPARE(QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon")).value(NoteSettings::folderKey).toString(),
                 folder);
        app.toggle();
    }

    void folderWithAReadableNoteGetsNoWelcome()
    {
        writeFile(NoteStore::defaultFolder() + QStringLiteral("/mine.md"), QStringLiteral("mine"));
        NoteApp app({.autostart = true, .hotKey = false});
        app.start();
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
        NoteApp app({.autostart = autostart, .hotKey = false});
        app.start();
        QVERIFY(!app.trayIcon());
        QCOMPARE(app.popup()->isVisible(), open);
        QCOMPARE(app.popup()->size(), QSize(620, 440));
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
        NoteApp app({.autostart = true, .hotKey = false});
        app.start();
        app.toggle();
        QVERIFY(app.popup()->isVisible());
        const QString path = app.store().notes().first().path;
        app.store().update(path, QStringLiteral("gõ dở dang"));
        QCOMPARE(app.store().pendingCount(), 1);

        if (how == QLatin1String("toggle"))
            app.toggle();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(app.popup(), Qt::Key_Escape);
        else
            app.handleMessage("toggle");

        QVERIFY(!app.popup()->isVisible());
        QCOMPARE(app.store().pendingCount(), 0);
        QCOMPARE(readFile(path), QStringLiteral("gõ dở dang"));
    }

    void autostartMessageNeverOpens()
    {
        NoteApp app({.autostart = true, .hotKey = false});
        app.start();
        app.handleMessage("autostart");
        QVERIFY(!app.popup()->isVisible());
    }

    void quittingWritesPendingEdits()
    {
        NoteApp app({.autostart = true, .hotKey = false});
        app.start();
        const QString path = app.store().notes().first().path;
        app.store().update(path, QStringLiteral("trước khi thoát"));
        // The event loop is not running here, so quit() itself returns; the flush must be done.
        describe(app.menu());
        findAction(app.menu(), QStringLiteral("Thoát Quillon"))->trigger();
        QCOMPARE(readFile(path), QStringLiteral("trước khi thoát"));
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
        const QString fallback = QFileInfo(NoteStore::defaultFolder()).path() + "/recovered";
        QDir(recovered).removeRecursively();
        if (recoveryBlocked) {
            writeFile(recovered, QStringLiteral("in the way"));
            writeFile(fallback, QStringLiteral("in the way"));
        }
        const auto unblock = qScopeGuard([&] {
            QFile::remove(recovered);
            QFile::remove(fallback);
            QDir(recovered).removeRecursively(); // no news for the next start
        });
        NoteApp app({.autostart = true, .hotKey = false});
        app.start();
        const QString path = app.store().notes().first().path;
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path)); // the save fails
        app.store().update(path, QStringLiteral("không lưu được"));
        describe(app.menu());
        findAction(app.menu(), QStringLiteral("Thoát Quillon"))->trigger();
        if (!recoveryBlocked) {
            QCOMPARE(readFile(recovered + u'/' + QFileInfo(path).fileName()),
                     QStringLiteral("không lưu được"));
            QVERIFY(!app.popup()->isVisible());
            return;
        }
        QVERIFY(app.popup()->isVisible());
        QVERIFY(app.store().message());
        QVERIFY(app.store().message()->startsWith(QStringLiteral("Không lưu được ghi chú: ")));
    }

    void openingRereadsTheFolder()
    {
        NoteApp app({.autostart = true, .hotKey = false});
        app.start();
        QCOMPARE(app.store().notes().size(), 1);
        writeFile(NoteStore::defaultFolder() + QStringLiteral("/from elsewhere.md"),
                  QStringLiteral("viết bằng trình khác"));
        app.toggle();
        QCOMPARE(app.store().notes().size(), 2);
    }

    void menuInVietnamese()
    {
        NoteApp app({.autostart = true, .hotKey = false});
        app.start();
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
        NoteApp app({.autostart = true, .hotKey = false});
        app.start();
        describe(app.menu());
        QAction *english = findAction(app.menu(), QStringLiteral("English"));
        QVERIFY(english);
        english->trigger();
        QCOMPARE(Lang::shared().choice(), AppLanguage::En);
        const QStringList lines = describe(app.menu());
        QCOMPARE(lines.first(), QStringLiteral("Open Quillon (Ctrl+Alt+N)"));
        QCOMPARE(lines.at(5), QStringLiteral("> Language: [ ] Follow system, [ ] Tiếng Việt, [x] English"));
        QCOMPARE(lines.last(), QStringLiteral("Quit Quillon\tCtrl+Q"));
        // Rebuilt menus do not pile up old submenus.
        QTRY_COMPARE(app.menu()->findChildren<QMenu *>(Qt::FindDirectChildrenOnly).size(), 1);
    }

    void loginItemFollowsTheSystem()
    {
        NoteApp app({.autostart = true, .hotKey = false});
        app.start();
        describe(app.menu());
        findAction(app.menu(), QStringLiteral("Mở cùng máy"))->trigger();
        QVERIFY(LoginItem::isEnabled());
        QVERIFY(readFile(LoginItem::autostartPath())
                    .contains(LoginItem::execArgument(QCoreApplication::applicationFilePath()) +
                              QStringLiteral(" --autostart")));
        QVERIFY(describe(app.menu()).contains(QStringLiteral("[x] Mở cùng máy")));

        // Switched off by the desktop's own settings: no checkmark, and the item turns it on again.
        writeFile(LoginItem::autostartPath(),
                  readFile(LoginItem::autostartPath()) + QStringLiteral("Hidden=true\n"));
        QVERIFY(describe(app.menu()).contains(QStringLiteral("[ ] Mở cùng máy")));
        findAction(app.menu(), QStringLiteral("Mở cùng máy"))->trigger();
        QVERIFY(LoginItem::isEnabled());

        findAction(app.menu(), QStringLiteral("Mở cùng máy"))->trigger();
        QVERIFY(!QFileInfo::exists(LoginItem::autostartPath()));
        QVERIFY(describe(app.menu()).contains(QStringLiteral("[ ] Mở cùng máy")));
    }

    void revealOpensTheNotesFolder()
    {
        NoteApp app({.autostart = true, .hotKey = false});
        QStringList opened;
        app.setFolderOpener([&opened](const QString &folder) { opened << folder; });
        app.start();
        describe(app.menu());
        findAction(app.menu(), QStringLiteral("Mở thư mục ghi chú"))->trigger();
        QCOMPARE(opened, QStringList{NoteStore::defaultFolder()});
    }

    void chooseFolderMovesTheNotes()
    {
        NoteApp app({.autostart = true, .hotKey = false});
        const QString target = TestEnvironment::instance().makeFolder(QStringLiteral("Synced"));
        app.setFolderChooser([target](QWidget *) { return std::optional<QString>(target); });
        app.start();
        app.chooseFolder();
        QCOMPARE(app.store().folder(), target);
        QCOMPARE(noteFiles(target).size(), 1);
        QVERIFY(noteFiles(NoteStore::defaultFolder()).isEmpty());
        // Remembered as given, for the next start.
        QCOMPARE(QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon")).value(NoteSettings::folderKey).toString(),
                 target);
    }

    void chooseFolderCancelledChangesNothing()
    {
        NoteApp app({.autostart = true, .hotKey = false});
        app.setFolderChooser([](QWidget *) { return std::optional<QString>(); });
        app.start();
        app.chooseFolder();
        QCOMPARE(app.store().folder(), NoteStore::defaultFolder());
        QCOMPARE(noteFiles(NoteStore::defaultFolder()).size(), 1);
    }

    void refusedFolderShowsTheStoresExplanation()
    {
        NoteApp app({.autostart = true, .hotKey = false});
        app.setFolderChooser([](QWidget *) { return std::optional<QString>(QStringLiteral("/etc")); });
        app.start();
        app.toggle(); // the alert must not close the popup

        QString text;
        QString informative;
        QTimer::singleShot(0, this, [&] {
            auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!alert)
                return;
            text = alert->text();
            informative = alert->informativeText();
            alert->accept();
        });
        app.chooseFolder();
        QCOMPARE(text, QStringLiteral("Không đổi được thư mục ghi chú"));
        QVERIFY2(informative.startsWith(QStringLiteral("Chưa đổi thư mục.")), qPrintable(informative));
        QCOMPARE(app.store().folder(), NoteStore::defaultFolder());
        QCOMPARE(noteFiles(NoteStore::defaultFolder()).size(), 1);
        QVERIFY(!QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon")).contains(NoteSettings::folderKey));
        QVERIFY(app.popup()->isVisible());
    }

    void folderThatNothingOpensIsNamedInAnAlert()
    {
        // No session bus (so no file manager) and no URL handler on the PATH.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", TestEnvironment::instance().makeFolder(QStringLiteral("no-programs")).toLocal8Bit());
        NoteApp app({.autostart = true, .hotKey = false});
        app.start();
        describe(app.menu());
        findAction(app.menu(), QStringLiteral("Mở thư mục ghi chú"))->trigger();
        qputenv("PATH", path);
        QMessageBox *alert = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((alert = visibleAlert()) != nullptr, 10000);
        QCOMPARE(alert->text(), QStringLiteral("Không mở được thư mục ghi chú"));
        QCOMPARE(alert->informativeText(), NoteStore::defaultFolder());
        alert->close();
    }

    void aboutShowsVersionAndBuild()
    {
        NoteApp app({.autostart = true, .hotKey = false});
        app.start();
        describe(app.menu());
        findAction(app.menu(), QStringLiteral("Giới thiệu Quillon " QUILLON_TEST_VERSION))->trigger();
        QVERIFY(app.aboutDialog());
        QVERIFY(app.aboutDialog()->isVisible());
        QVERIFY(app.aboutDialog()->versionLine().contains(QStringLiteral(QUILLON_TEST_VERSION)));
        QVERIFY(app.aboutDialog()->versionLine().contains(QStringLiteral(QUILLON_TEST_BUILD)));
        app.aboutDialog()->close();
    }
};

QUILLON_TEST_MAIN_WITH(QApplication, NoteAppTest)
#include "NoteAppTest.moc"
