// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/x11/WindowActivation.h"

#include "desktop/x11/X11Connection.h"

#include <QWidget>

namespace WindowActivation {

void activate(QWidget *window)
{
    window->raise();
    window->activateWindow();
    if (!X11Connection::connection() || !window->isVisible())
        return;
    const xcb_atom_t active = X11Connection::atom("_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE)
        return;
    // 2: the request comes from the user (as a pager or taskbar would ask).
    X11Connection::askWindowManager(xcb_window_t(window->winId()), active,
                                    {2, XCB_CURRENT_TIME, 0, 0, 0});
}

} // namespace WindowActivation
