// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/wayland/PlasmaShell.h"

#include "desktop/Log.h"

#include "plasma-shell-client-protocol.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace {

// set_skip_taskbar is the oldest request used; set_skip_switcher is asked for where offered.
constexpr uint32_t kLowestVersion = ORG_KDE_PLASMA_SURFACE_SET_SKIP_TASKBAR_SINCE_VERSION;
constexpr uint32_t kHighestVersion = ORG_KDE_PLASMA_SURFACE_SET_SKIP_SWITCHER_SINCE_VERSION;

void announced(void *data, wl_registry *registry, uint32_t name, const char *interface,
               uint32_t version)
{
    auto *shell = static_cast<org_kde_plasma_shell **>(data);
    if (*shell || std::strcmp(interface, org_kde_plasma_shell_interface.name) != 0 ||
        version < kLowestVersion)
        return;
    *shell = static_cast<org_kde_plasma_shell *>(wl_registry_bind(
        registry, name, &org_kde_plasma_shell_interface, std::min(version, kHighestVersion)));
}

void removed(void *, wl_registry *, uint32_t)
{
}

const wl_registry_listener kRegistryListener = {announced, removed};

wl_display *qtDisplay()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ||
        QGuiApplication::platformName() != QLatin1String("wayland"))
        return nullptr;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    return native ? static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display"))
                  : nullptr;
}

org_kde_plasma_shell *bind()
{
    wl_display *display = qtDisplay();
    if (!display)
        return nullptr;
    // The registry's answers come on a queue of our own: Qt reads and dispatches its own queue,
    // and waiting on that one here would run Qt's handlers in the middle of ours. The shell has
    // no events, so the queue needs no dispatching after this.
    wl_event_queue *queue = wl_display_create_queue(display);
    auto *wrapper = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapper), queue);
    wl_registry *registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    org_kde_plasma_shell *shell = nullptr;
    wl_registry_add_listener(registry, &kRegistryListener, &shell);
    const bool answered = wl_display_roundtrip_queue(display, queue) >= 0;
    wl_registry_destroy(registry);
    if (!answered)
        qCWarning(lcDesktop) << "The Wayland compositor did not answer for its interfaces";
    else if (!shell)
        qCDebug(lcDesktop) << "The Wayland compositor offers no plasma shell";
    // The queue stays with the shell, which lives as long as the connection.
    if (!shell)
        wl_event_queue_destroy(queue);
    return shell;
}

} // namespace

namespace PlasmaShell {

org_kde_plasma_shell *shell()
{
    static org_kde_plasma_shell *const bound = bind();
    return bound;
}

wl_surface *surfaceOf(QWindow *window)
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!native || !window->handle())
        return nullptr;
    return static_cast<wl_surface *>(native->nativeResourceForWindow("surface", window));
}

} // namespace PlasmaShell
