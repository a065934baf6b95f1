// SPDX-License-Identifier: GPL-3.0-or-later
// Waits until some window owns the CLIPBOARD selection of the X display ($DISPLAY), at most five
// seconds. Exit code 0 once one does: an editor that copied (Ctrl+C) has handled every key sent
// before that.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

int main()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c))
        return 2;
    const char name[] = "CLIPBOARD";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return 2;
    const xcb_atom_t clipboard = atom->atom;
    std::free(atom);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int code = 1;
    while (code != 0 && std::chrono::steady_clock::now() < end) {
        xcb_get_selection_owner_reply_t *reply =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
        if (reply && reply->owner != XCB_WINDOW_NONE)
            code = 0;
        std::free(reply);
        if (code != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    xcb_disconnect(c);
    return code;
}
