// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>

// Qt's own X11 connection and the root window of its first screen, or null when the application
// does not run on X11 (pure Wayland, offscreen).
namespace X11Connection {

xcb_connection_t *connection();
xcb_window_t rootWindow();
// The screen number whose root rootWindow() is (for per-screen selections such as the tray's).
int screenNumber();
// The atom of that name on connection(), or XCB_ATOM_NONE (no X11, or the server refused).
xcb_atom_t atom(const char *name);

} // namespace X11Connection
