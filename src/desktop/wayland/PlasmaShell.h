// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWindow;
struct org_kde_plasma_shell;
struct wl_surface;

// KDE's plasma shell interface (org_kde_plasma_shell) on Qt's own Wayland connection: window
// hints that Plasma honours and plain Wayland has no word for.
namespace PlasmaShell {

// Bound the first time it is asked for; null when the app is not on Wayland or the compositor
// offers no plasma shell (every desktop but KDE's).
org_kde_plasma_shell *shell();

// The wl_surface of a window as it is now: null before Qt made its native window, and while it
// is hidden (Qt destroys a window's wl_surface at each hide and makes a new one at each show).
wl_surface *surfaceOf(QWindow *window);

} // namespace PlasmaShell
