// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace X11TaskbarHint {

// On X11, marks the window _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER: in its
// properties before it is mapped, by asking the window manager once it is. False off X11.
bool keepOff(QWidget *window);

} // namespace X11TaskbarHint
