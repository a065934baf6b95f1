// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace ExecArgument {

// One argument of a command line, in double quotes with ", `, $ and \ escaped by a backslash:
// read back as the same one argument by the Desktop Entry Exec rules and by a POSIX shell
// (and so by GLib's command-line parsing, which desktops use for their custom shortcuts).
QString quoted(const QString &argument);

// A command line (its arguments quoted as above) as the value of a desktop file's Exec key: the
// value's own string escapes on top, and % (which starts field codes) doubled.
QString desktopExecValue(const QString &commandLine);

} // namespace ExecArgument
