// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Opening at login through the XDG autostart folder: the entry
// $XDG_CONFIG_HOME/autostart/quillon.desktop starts `quillon --autostart`.
namespace LoginItem {

QString autostartPath();

// True when the entry exists and is not switched off (Hidden=true or
// X-GNOME-Autostart-enabled=false, as desktops write when the user disables it).
bool isEnabled();

// true: writes the entry atomically for the running program; false: removes it. False on
// failure, with the system's explanation in `error`.
[[nodiscard]] bool set(bool enabled, QString *error);
[[nodiscard]] bool set(bool enabled, const QString &program, QString *error);

// The autostart entry that starts program with --autostart.
QString desktopEntry(const QString &program);

// One argument of an Exec line, quoted and escaped by the Desktop Entry rules (including the
// escaping of the string value itself), ready to be written into the file.
QString execArgument(const QString &argument);

} // namespace LoginItem
