// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QMenu;

// Menu titles are shown as written only when their mnemonic markers are escaped, and the marker
// depends on who draws the menu.
namespace MenuText {

enum class Drawer {
    Widgets, // Qt draws the QMenu itself: "&" marks a mnemonic.
    DBusMenu // a tray host draws it from Qt's D-Bus export (see escaped()).
};

// Qt's D-Bus menu export turns the first "&" of a title into "_" and passes everything else
// through, and the host reads "_" as the mnemonic marker, "__" as a literal underscore. So for
// DBusMenu, underscores are doubled and the first "&" is doubled (it reaches the host as "_&", an
// ampersand); for Widgets every "&" is doubled.
QString escaped(const QString &title, Drawer drawer);

// Who draws menu: DBusMenu when Qt's own D-Bus export has taken it over.
Drawer drawerOf(QMenu *menu);

} // namespace MenuText
