// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace TaskbarHint {

// Keeps a top-level window that is part of the tray icon (the popup) out of taskbars and pagers:
// on X11 the window carries _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER, which
// every EWMH panel honours (a utility window type alone is not enough for all of them). Called
// before each show: window managers drop the state when a window is withdrawn, and Qt keeps the
// atoms it finds when it writes its own. On Wayland, where the compositor offers KDE's plasma
// shell (Plasma), the window asks to skip the taskbar and the switcher (PlasmaTaskbarHint);
// plain Wayland has no such hint, so nothing elsewhere.
void keepOff(QWidget *window);

} // namespace TaskbarHint
