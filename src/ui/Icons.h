// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

class QAbstractButton;
class QLabel;

// The few symbols of the interface: bundled one-colour SVGs, never the desktop theme's icons
// (a theme may draw a flag for the globe or a coloured bin for the trash), drawn in the colours
// of the palette so that they read on light and dark themes alike.
namespace Icons {

// Bundled symbol names.
inline constexpr const char *newNote = "pencil-square";
inline constexpr const char *globe = "globe";
inline constexpr const char *folder = "folder";
inline constexpr const char *trash = "trash";
inline constexpr const char *history = "clock-history";
inline constexpr const char *note = "note";

// The symbol drawn in color, and in disabled for a disabled control, at any size.
QIcon symbol(const QString &name, const QColor &color, const QColor &disabled);

// Shows the symbol on the button in the colour of its text, again whenever its palette changes.
void follow(QAbstractButton *button, const char *name);
// Shows the symbol at size in the label, in the dimmer secondary text colour, again whenever
// its palette changes.
void follow(QLabel *label, const char *name, int size);

} // namespace Icons
