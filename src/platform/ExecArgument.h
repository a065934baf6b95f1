// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace ExecArgument {

// One argument of a command line, in double quotes with ", `, $ and \ escaped by a backslash:
// read back as the same one argument by the Desktop Entry Exec rules and by a POSIX shell
// (and so by GLib's command-line parsing, which desktops use for their custom shortcuts).
QString quoted(const QString &argument);

} // namespace ExecArgument
