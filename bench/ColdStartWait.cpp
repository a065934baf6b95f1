// SPDX-License-Identifier: GPL-3.0-or-later
// cold-start-wait PROGRAM [ARGS…]: starts the program on $DISPLAY and prints, in milliseconds
// from the exec, when its 620 × 440 window was mapped and when the note list in it was first
// painted (the list area holds more than one colour), then ends the program, waits for it and
// prints the CPU time it used (a loaded machine stretches the wall clock, much less the CPU).
// Run without a window manager, so that the app's windows are children of the root.
#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int timeoutMs = 120000;

double nowMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

bool isPopup(xcb_connection_t *x, xcb_window_t window)
{
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr);
    const bool popupSized = geometry && geometry->width >= 600 && geometry->height >= 400;
    std::free(geometry);
    return popupSized;
}

// Whether the list column (below the search field) shows more than one colour.
bool listPainted(xcb_connection_t *x, xcb_window_t window)
{
    xcb_get_image_reply_t *image = xcb_get_image_reply(
        x, xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 12, 60, 196, 360, ~0u), nullptr);
    if (!image)
        return false;
    const auto *pixels = reinterpret_cast<const uint32_t *>(xcb_get_image_data(image));
    const int count = xcb_get_image_data_length(image) / 4;
    bool varied = false;
    for (int i = 1; i < count && !varied; ++i)
        varied = pixels[i] != pixels[0];
    std::free(image);
    return varied;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: cold-start-wait PROGRAM [ARGS…]\n");
        return 2;
    }
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    const double start = nowMs();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(argv[1], argv + 1);
        std::perror("exec");
        ::_exit(127);
    }

    xcb_window_t popup = XCB_WINDOW_NONE;
    double mapped = -1;
    double painted = -1;
    pollfd wait{xcb_get_file_descriptor(x), POLLIN, 0};
    while (painted < 0 && nowMs() - start < timeoutMs) {
        if (popup == XCB_WINDOW_NONE) {
            xcb_generic_event_t *event = xcb_poll_for_event(x);
            if (!event) {
                if (::poll(&wait, 1, 100) < 0 && errno != EINTR)
                    break;
                continue;
            }
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                if (isPopup(x, map->window)) {
                    popup = map->window;
                    mapped = nowMs() - start;
                }
            }
            std::free(event);
        } else if (listPainted(x, popup)) {
            painted = nowMs() - start;
        } else {
            ::usleep(1000);
        }
    }
    ::kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3;
    xcb_disconnect(x);
    if (painted < 0) {
        std::fprintf(stderr, "the popup was not %s\n", popup ? "painted" : "mapped");
        return 1;
    }
    std::printf("%.1f %.1f %.1f\n", mapped, painted, cpu);
    return 0;
}
