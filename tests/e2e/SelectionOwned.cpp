// SPDX-License-Identifier: GPL-3.0-or-later
// Waits until some window owns the PRIMARY selection of the X display ($DISPLAY), at most ten
// seconds. Exit code 0 once one does: an editor that selected its text (Ctrl+A) has handled
// every key sent before that.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

int main()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c))
        return 2;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int code = 1;
    while (code != 0 && std::chrono::steady_clock::now() < end) {
        xcb_get_selection_owner_reply_t *reply =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, XCB_ATOM_PRIMARY), nullptr);
        if (reply && reply->owner != XCB_WINDOW_NONE)
            code = 0;
        std::free(reply);
        if (code != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    xcb_disconnect(c);
    return code;
}
