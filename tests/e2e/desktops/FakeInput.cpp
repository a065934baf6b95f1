// SPDX-License-Identifier: GPL-3.0-or-later
// Real input through KWin: the compositor's own fake-input interface, which KWin grants only to
// a program named by a desktop file with X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input.
//   quillon_kwin_fake_input keys 29 56 49     presses the evdev keys in order, releases in reverse
//   quillon_kwin_fake_input click X Y [BUTTON] moves the pointer there and clicks (left by default)
// Exit 0 once KWin has the events, 2 when the interface is not offered, 1 on a bad command line.
#include "fake-input-client-protocol.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr unsigned kPressed = 1;
constexpr unsigned kReleased = 0;
constexpr unsigned kLeftButton = 0x110; // BTN_LEFT

struct Globals {
    org_kde_kwin_fake_input *fakeInput = nullptr;
};

void announced(void *data, wl_registry *registry, uint32_t name, const char *interface,
               uint32_t version)
{
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        globals->fakeInput = static_cast<org_kde_kwin_fake_input *>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}

void removed(void *, wl_registry *, uint32_t)
{
}

const wl_registry_listener kRegistryListener = {announced, removed};

bool numbers(int argc, char **argv, int from, std::vector<unsigned> *out)
{
    for (int i = from; i < argc; ++i) {
        char *end = nullptr;
        const unsigned long value = std::strtoul(argv[i], &end, 0);
        if (end == argv[i] || *end != '\0')
            return false;
        out->push_back(unsigned(value));
    }
    return !out->empty();
}

void pressKeys(org_kde_kwin_fake_input *input, const std::vector<unsigned> &keys)
{
    for (unsigned key : keys)
        org_kde_kwin_fake_input_keyboard_key(input, key, kPressed);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        org_kde_kwin_fake_input_keyboard_key(input, *it, kReleased);
}

void click(org_kde_kwin_fake_input *input, const std::vector<unsigned> &where, wl_display *display)
{
    org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_int(int(where[0])),
                                                    wl_fixed_from_int(int(where[1])));
    // The move lands before the press, so the click goes to the surface under the new spot.
    wl_display_roundtrip(display);
    const unsigned button = where.size() > 2 ? where[2] : kLeftButton;
    org_kde_kwin_fake_input_button(input, button, kPressed);
    org_kde_kwin_fake_input_button(input, button, kReleased);
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<unsigned> values;
    const std::string command = argc > 1 ? argv[1] : "";
    const bool valid = numbers(argc, argv, 2, &values) &&
                       (command == "keys" || (command == "click" && values.size() >= 2));
    if (!valid) {
        std::fprintf(stderr, "usage: %s keys CODE... | click X Y [BUTTON]\n", argv[0]);
        return 1;
    }
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no Wayland display\n");
        return 2;
    }
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.fakeInput) {
        std::fprintf(stderr, "the compositor does not offer org_kde_kwin_fake_input\n");
        wl_display_disconnect(display);
        return 2;
    }
    org_kde_kwin_fake_input_authenticate(globals.fakeInput, "Quillon tests", "end-to-end input");
    if (command == "keys")
        pressKeys(globals.fakeInput, values);
    else
        click(globals.fakeInput, values, display);
    const bool delivered = wl_display_roundtrip(display) >= 0;
    org_kde_kwin_fake_input_destroy(globals.fakeInput);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return delivered ? 0 : 2;
}
