// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/TaskbarHint.h"

#include "desktop/wayland/PlasmaTaskbarHint.h"
#include "desktop/x11/X11TaskbarHint.h"

#include <QWidget>

namespace TaskbarHint {

void keepOff(QWidget *window)
{
    if (X11TaskbarHint::keepOff(window))
        return;
    window->winId(); // the native window, whose surface takes the hint
    PlasmaTaskbarHint::keepOff(window->windowHandle());
}

} // namespace TaskbarHint
