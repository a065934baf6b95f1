// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace WindowActivation {

// Raises a top-level window and gives it the keyboard as the user's own doing. Meant for windows
// the user is already working with (the popup once its dialog closes): on X11 the request goes to
// the window manager marked as coming from the user, so that focus-stealing prevention (xfwm4)
// does not hand the keyboard to another application instead.
void activate(QWidget *window);

} // namespace WindowActivation
