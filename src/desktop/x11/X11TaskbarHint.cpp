// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/x11/X11TaskbarHint.h"

#include "desktop/x11/X11Connection.h"

#include <QList>
#include <QWidget>

#include <array>
#include <cstdlib>
#include <vector>

namespace {

QList<xcb_atom_t> atomsOf(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    QList<xcb_atom_t> atoms;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply && reply->format == 32) {
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            atoms.append(values[i]);
    }
    std::free(reply);
    return atoms;
}

} // namespace

namespace X11TaskbarHint {

bool keepOff(QWidget *window)
{
    xcb_connection_t *c = X11Connection::connection();
    if (!c)
        return false;
    const xcb_atom_t state = X11Connection::atom("_NET_WM_STATE");
    const std::array<xcb_atom_t, 2> skips{X11Connection::atom("_NET_WM_STATE_SKIP_TASKBAR"),
                                          X11Connection::atom("_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE || skips[0] == XCB_ATOM_NONE || skips[1] == XCB_ATOM_NONE)
        return true;
    const auto id = xcb_window_t(window->winId()); // creates the native window when needed
    if (!window->isVisible()) {
        // Read by the window manager when it maps the window; what a window manager left from
        // the last time is not added again.
        std::vector<xcb_atom_t> missing;
        const QList<xcb_atom_t> present = atomsOf(c, id, state);
        for (const xcb_atom_t skip : skips)
            if (!present.contains(skip))
                missing.push_back(skip);
        if (!missing.empty())
            xcb_change_property(c, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32,
                                uint32_t(missing.size()), missing.data());
        xcb_flush(c);
    } else {
        // A mapped window's state belongs to the window manager: ask it. 1: _NET_WM_STATE_ADD;
        // the last 1: the request comes from a normal application.
        X11Connection::askWindowManager(id, state, {1, skips[0], skips[1], 1, 0});
    }
    return true;
}

} // namespace X11TaskbarHint
