// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/x11/XEmbedTray.h"

#include "desktop/x11/X11Connection.h"

#include <QByteArray>

#include <cstdlib>

namespace XEmbedTray {

// Asks the server at each call, so the answer follows a tray that comes or goes; only the atom is
// remembered. Screen 0 makes the name _NET_SYSTEM_TRAY_S0, and a failed request counts as no
// owner.
quint32 owner()
{
    xcb_connection_t *c = X11Connection::connection();
    if (!c)
        return 0;
    const QByteArray name =
        "_NET_SYSTEM_TRAY_S" + QByteArray::number(X11Connection::screenNumber());
    const xcb_atom_t selection = X11Connection::atom(name.constData());
    if (selection == XCB_ATOM_NONE)
        return 0;
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const quint32 window = reply ? reply->owner : quint32(XCB_WINDOW_NONE);
    std::free(reply);
    return window;
}

} // namespace XEmbedTray
