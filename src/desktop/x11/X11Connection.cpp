// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/x11/X11Connection.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QHash>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace X11Connection {

xcb_connection_t *connection()
{
    // Asked only on X11: no other platform gets as much as a look for an X11 display.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow()
{
    xcb_connection_t *c = connection();
    if (!c)
        return XCB_WINDOW_NONE;
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    if (!it.rem)
        return XCB_WINDOW_NONE;
    return it.data->root;
}

int screenNumber()
{
    // Qt opens every screen of the display from one connection; the first one is the default
    // screen of the usual single-screen display.
    return 0;
}

xcb_atom_t atom(const char *name)
{
    xcb_connection_t *c = connection();
    if (!c)
        return XCB_ATOM_NONE;
    // An atom keeps its number as long as the server runs: each name costs one round trip per
    // connection, not one per call (the tray watcher asks every second). Main thread only.
    static xcb_connection_t *knownFor = nullptr;
    static QHash<QByteArray, xcb_atom_t> known;
    if (knownFor != c) {
        known.clear();
        knownFor = c;
    }
    const QByteArray key(name);
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    if (result != XCB_ATOM_NONE)
        known.insert(key, result);
    return result;
}

void askWindowManager(xcb_window_t window, xcb_atom_t type, const std::array<uint32_t, 5> &data)
{
    xcb_connection_t *c = connection();
    const xcb_window_t root = rootWindow();
    if (!c || root == XCB_WINDOW_NONE)
        return;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(data.cbegin(), data.cend(), event.data.data32);
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
}

} // namespace X11Connection
