// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>

// Qt's own X11 connection and the root window of its first screen, or null when the application
// does not run on X11 (pure Wayland, offscreen).
namespace X11Connection {

xcb_connection_t *connection();
xcb_window_t rootWindow();
// The screen number whose root rootWindow() is (for per-screen selections such as the tray's).
int screenNumber();
// The atom of that name on connection(), or XCB_ATOM_NONE (no X11, or the server refused).
xcb_atom_t atom(const char *name);
// Sends the window manager the client message `type` about `window` (an EWMH request such as
// _NET_WM_STATE or _NET_ACTIVE_WINDOW) on the root window, and flushes. Nothing off X11.
void askWindowManager(xcb_window_t window, xcb_atom_t type, const std::array<uint32_t, 5> &data);

} // namespace X11Connection
