// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StatusMenu.h"

#include "app/AppInfo.h"
#include "desktop/LoginItem.h"
#include "desktop/MenuText.h"
#include "lang/Lang.h"
#include "lang/Translate.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace {

// Fills the status menu from a set of callbacks, rebuilding it from nothing on each call so that
// titles, check marks and optional entries match the settings of that moment. Entries made by
// addCommand run a copied callback, or do nothing when it is empty; language entries carry their
// choice as data and pass it to setLanguage. Titles built here are escaped for the drawer found at
// the start.
QAction *addCommand(QMenu *menu, const QString &title, MenuText::Drawer drawer,
                    const std::function<void()> &command)
{
    QAction *action = menu->addAction(MenuText::escaped(title, drawer));
    // The callback is captured by value because the action outlives this call, and the reference
    // may not.
    QObject::connect(action, &QAction::triggered, menu, [command] {
        if (command)
            command();
    });
    return action;
}

} // namespace

namespace StatusMenu {

void populate(QMenu *menu, const StatusMenuCommands &commands)
{
    const MenuText::Drawer drawer = MenuText::drawerOf(menu);

    // clear() leaves submenus alive (they own their own menu action); drop the old ones.
    const QList<QMenu *> oldSubmenus = menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly);
    menu->clear();
    for (QMenu *submenu : oldSubmenus)
        submenu->deleteLater();

    // The key combination is part of the title, not a QAction shortcut, and is shown only while
    // the hot key works.
    addCommand(menu,
               commands.hotKeyWorks ? L(QStringLiteral("Mở Quillon (Ctrl+Alt+N)"))
                                    : L(QStringLiteral("Mở Quillon")),
               drawer, commands.open);
    addCommand(menu, L(QStringLiteral("Mở thư mục ghi chú")), drawer, commands.revealFolder);
    addCommand(menu, L(QStringLiteral("Đổi thư mục lưu ghi chú…")), drawer, commands.chooseFolder);
    menu->addSeparator();

    QAction *login =
        addCommand(menu, L(QStringLiteral("Mở cùng máy")), drawer, commands.toggleLogin);
    login->setCheckable(true);
    // setChecked() emits toggled() but not triggered(), so showing the current setting does not
    // run toggleLogin.
    login->setChecked(LoginItem::isEnabled());
    // Without this callback the entry is left out altogether, unlike the others, which stay and do
    // nothing. The object name lets it be found whatever the language of its title.
    if (commands.hotKeyOffer)
        addCommand(menu, L(QStringLiteral("Phím tắt Ctrl+Alt+N…")), drawer, commands.hotKeyOffer)
            ->setObjectName(QStringLiteral("hotKeyMenuItem"));

    QMenu *languages = menu->addMenu(MenuText::escaped(L(QStringLiteral("Ngôn ngữ")), drawer));
    const AppLanguage chosen = Lang::shared().choice();
    for (const AppLanguage language : AppLanguages::allCases) {
        QAction *item =
            languages->addAction(MenuText::escaped(AppLanguages::title(language), drawer));
        item->setCheckable(true);
        item->setChecked(language == chosen);
        // The raw value makes the round trip through the action's data; fromRawValue() may yield
        // nothing, and then the click is ignored.
        item->setData(AppLanguages::rawValue(language));
        QObject::connect(item, &QAction::triggered, menu,
                         [item, setLanguage = commands.setLanguage] {
            const std::optional<AppLanguage> picked =
                AppLanguages::fromRawValue(item->data().toString());
            if (picked && setLanguage)
                setLanguage(*picked);
        });
    }

    // The update items go here, right after the language submenu and with no separator.
    if (commands.addUpdateItems)
        commands.addUpdateItems(menu);

    addCommand(menu, L(QStringLiteral("Giới thiệu Quillon %@"), AppInfo::version()), drawer,
               commands.about);
    QAction *quit = addCommand(menu, L(QStringLiteral("Thoát Quillon")), drawer, commands.quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Qt can leave shortcuts out of context menus depending on the platform, so this one is asked
    // for explicitly.
    quit->setShortcutVisibleInContextMenu(true);
    quit->setMenuRole(QAction::QuitRole);
}

} // namespace StatusMenu
