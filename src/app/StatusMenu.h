// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lang/AppLanguage.h"

#include <functional>

class QMenu;

// What the tray menu's items do; every command runs on the main thread.
struct StatusMenuCommands {
    std::function<void()> open;
    // Ctrl+Alt+N opens the app: only then does the open item name it.
    bool hotKeyWorks = false;
    // Shows the hot key offer; no item when empty.
    std::function<void()> hotKeyOffer;
    std::function<void()> revealFolder;
    std::function<void()> chooseFolder;
    std::function<void()> toggleLogin;
    std::function<void(AppLanguage)> setLanguage;
    // Appends the update items; called between the language submenu and the about item.
    std::function<void(QMenu *)> addUpdateItems;
    std::function<void()> about;
    std::function<void()> quit;
};

namespace StatusMenu {

// Clears menu and fills it anew from the state of this moment: titles in the current language,
// the login checkmark, the chosen language, the version in the about item.
void populate(QMenu *menu, const StatusMenuCommands &commands);

} // namespace StatusMenu
