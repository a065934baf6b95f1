// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWindow;

namespace PlasmaTaskbarHint {

// Keeps a window out of the taskbar and the window switcher on Wayland, where the compositor
// offers KDE's plasma shell (KWin does, to every client); false elsewhere. Called before each
// show, it follows the window from then on: the hint goes with every wl_surface Qt makes for it,
// from its first frame.
bool keepOff(QWindow *window);

} // namespace PlasmaTaskbarHint
