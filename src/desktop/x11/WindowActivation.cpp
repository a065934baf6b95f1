// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/x11/WindowActivation.h"

#include "desktop/x11/X11Connection.h"

#include <QWidget>

#include <cstring>

namespace WindowActivation {

void activate(QWidget *window)
{
    window->raise();
    window->activateWindow();
    xcb_connection_t *c = X11Connection::connection();
    const xcb_window_t root = X11Connection::rootWindow();
    if (!c || root == XCB_WINDOW_NONE || !window->isVisible())
        return;
    const xcb_atom_t active = X11Connection::atom("_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE)
        return;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = active;
    event.data.data32[0] = 2; // source: the user (as a pager or taskbar would ask)
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
}

} // namespace WindowActivation
