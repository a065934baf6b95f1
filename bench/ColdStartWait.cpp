// SPDX-License-Identifier: GPL-3.0-or-later
// cold-start-wait PROGRAM [ARGS…]: starts the program on $DISPLAY and prints, in milliseconds
// from the exec, when its 620 × 440 window was mapped and when the note list in it had painted
// its first rows (the app's "list painted" line on its standard error, which it writes with
// quillon.app.state debug on), then ends the program, waits for it and prints the CPU time it
// used (a loaded machine stretches the wall clock, much less the CPU) and its peak resident size
// in KiB. Run without a window manager, so that the app's windows are children of the root.
#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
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

// Reads what the program wrote to its standard error so far; true once it has said its list is
// painted. The lines it writes before are dropped.
bool readUntilPainted(int fd, std::string &pending, bool &open)
{
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) {
        open = got < 0 && (errno == EINTR || errno == EAGAIN);
        return false;
    }
    pending.append(buffer, size_t(got));
    if (pending.find("list painted") != std::string::npos)
        return true;
    const size_t lastLine = pending.rfind('\n');
    if (lastLine != std::string::npos)
        pending.erase(0, lastLine + 1);
    return false;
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

    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        std::perror("pipe");
        return 1;
    }
    const double start = nowMs();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(errorPipe[1], STDERR_FILENO);
        ::execvp(argv[1], argv + 1);
        std::perror("exec");
        ::_exit(127);
    }
    ::close(errorPipe[1]);
    ::fcntl(errorPipe[0], F_SETFL, O_NONBLOCK);

    double mapped = -1;
    double painted = -1;
    bool errorOpen = true;
    std::string pending;
    pollfd wait[2] = {{xcb_get_file_descriptor(x), POLLIN, 0}, {errorPipe[0], POLLIN, 0}};
    while (painted < 0 && errorOpen && nowMs() - start < timeoutMs) {
        if (::poll(wait, 2, 100) < 0 && errno != EINTR)
            break;
        while (xcb_generic_event_t *event = xcb_poll_for_event(x)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && mapped < 0) {
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                if (isPopup(x, map->window))
                    mapped = nowMs() - start;
            }
            std::free(event);
        }
        if ((wait[1].revents & (POLLIN | POLLHUP)) &&
            readUntilPainted(errorPipe[0], pending, errorOpen))
            painted = nowMs() - start;
    }
    ::kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3;
    xcb_disconnect(x);
    ::close(errorPipe[0]);
    if (painted < 0 || mapped < 0) {
        std::fprintf(stderr, "the popup was not %s\n", mapped < 0 ? "mapped" : "painted");
        return 1;
    }
    std::printf("%.1f %.1f %.1f %ld\n", mapped, painted, cpu, usage.ru_maxrss);
    return 0;
}
