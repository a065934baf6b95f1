// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the NoteApp tests share: a clean start for every case and a look at the menu the way
// its user sees it.

#include "TestEnvironment.h"
#include "TestFiles.h"
#include "app/NoteApp.h"
#include "desktop/GlobalHotKey.h"
#include "desktop/LoginItem.h"
#include "desktop/shortcuts/DesktopShortcut.h"
#include "lang/Lang.h"
#include "store/NoteSettings.h"
#include "store/NoteStore.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTest>

inline const QString kWelcome = QStringLiteral(
    "# Chào mừng đến Quillon\n\nBấm Ctrl+Alt+N ở bất kỳ đâu để mở Quillon.\n\n- Ghi chú tự lưu khi bạn "
    "gõ.\n- Mỗi ghi chú là một file Markdown, mở được bằng mọi trình soạn thảo.\n- Bấm chuột phải vào "
    "biểu tượng trên khay hệ thống để mở thư mục ghi chú, hoặc chuyển sang một thư mục được đồng bộ "
    "(Nextcloud, Syncthing, Dropbox…) để dùng trên nhiều máy.");

// Stands for the app's hot key: bound at once (as an X11 grab), or in the state a test sets.
class TestHotKey : public GlobalHotKey {
public:
    explicit TestHotKey(State state = State::Bound)
        : GlobalHotKey(state)
    {
    }
    using GlobalHotKey::setHeldElsewhere;
    using GlobalHotKey::setState;
};

// A test's app: no real key registered and no desktop settings read; Ctrl+Alt+N counts as
// bound, as after a successful grab, unless the test gives other seams.
inline NoteApp::Options appOptions(bool autostart = true)
{
    NoteApp::Options options;
    options.autostart = autostart;
    options.hotKey = false;
    options.makeHotKey = [] { return std::make_unique<TestHotKey>(); };
    options.makeDesktopShortcut = [] { return std::unique_ptr<DesktopShortcut>(); };
    return options;
}

inline QStringList noteFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
}

// The menu as its user sees it: one line per item, "-" for the separator, "[x]"/"[ ]" for
// checkable items, "> title: items" for the submenu, the shortcut after a tab.
inline QStringList describe(QMenu *menu)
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
            line = QStringLiteral("> ") + line + QStringLiteral(": ") +
                   items.join(QStringLiteral(", "));
        }
        if (!action->shortcut().isEmpty())
            line += u'\t' + action->shortcut().toString();
        lines << line;
    }
    return lines;
}

inline QAction *findAction(QMenu *menu, const QString &title)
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

inline QMessageBox *visibleAlert()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
            return box;
    return nullptr;
}

// No tray host of the developer's desktop may take part.
inline void prepareAppTests()
{
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    Lang::shared().setChoice(AppLanguage::Vi);
}

// Each case starts without notes, settings or login item.
inline void resetAppState()
{
    QDir(NoteStore::defaultFolder()).removeRecursively();
    QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon")).remove(NoteSettings::folderKey);
    QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon"))
        .remove(NoteSettings::welcomeShownKey);
    QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon"))
        .remove(QStringLiteral("hotKeyOfferAnswered"));
    Lang::shared().setChoice(AppLanguage::Vi);
    QString error;
    QVERIFY2(LoginItem::set(false, &error), qPrintable(error));
}
