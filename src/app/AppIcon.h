// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

namespace AppIcon {

// The pencil-on-square symbol, bundled with the program (tray, about window, popup).
QIcon icon();

} // namespace AppIcon
