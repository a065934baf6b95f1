// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/wayland/PlasmaTaskbarHint.h"

#include "desktop/wayland/PlasmaShell.h"

#include "plasma-shell-client-protocol.h"

#include <QEvent>
#include <QPlatformSurfaceEvent>
#include <QWindow>

namespace {

// The plasma surface of one window's current wl_surface. Qt destroys the wl_surface at each
// hide and makes a new one at each show, so the hint is given again to each new surface at its
// first expose (before the frame that maps it), and the plasma surface is destroyed before Qt
// destroys the wl_surface under it, as the protocol wants.
class SurfaceHint : public QObject {
    Q_OBJECT

public:
    SurfaceHint(QWindow *window, org_kde_plasma_shell *shell)
        : QObject(window)
        , m_window(window)
        , m_shell(shell)
    {
        window->installEventFilter(this);
        // Emitted before Qt hides the native window.
        connect(window, &QWindow::visibleChanged, this, &SurfaceHint::visibilityChanged);
    }

    // Gives the hint to the window's wl_surface, unless that one has it already.
    void follow()
    {
        wl_surface *surface = PlasmaShell::surfaceOf(m_window);
        if (!surface || surface == m_hinted)
            return;
        release();
        m_plasmaSurface = org_kde_plasma_shell_get_surface(m_shell, surface);
        org_kde_plasma_surface_set_skip_taskbar(m_plasmaSurface, 1);
        if (org_kde_plasma_surface_get_version(m_plasmaSurface) >=
            ORG_KDE_PLASMA_SURFACE_SET_SKIP_SWITCHER_SINCE_VERSION)
            org_kde_plasma_surface_set_skip_switcher(m_plasmaSurface, 1);
        m_hinted = surface;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Expose)
            follow();
        else if (event->type() == QEvent::PlatformSurface &&
                 static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() ==
                     QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            release();
        return false;
    }

private:
    void visibilityChanged(bool visible)
    {
        if (!visible)
            release();
    }

    void release()
    {
        if (m_plasmaSurface)
            org_kde_plasma_surface_destroy(m_plasmaSurface);
        m_plasmaSurface = nullptr;
        m_hinted = nullptr;
    }

    QWindow *m_window;
    org_kde_plasma_shell *m_shell;
    org_kde_plasma_surface *m_plasmaSurface = nullptr;
    wl_surface *m_hinted = nullptr; // the surface m_plasmaSurface belongs to
};

} // namespace

namespace PlasmaTaskbarHint {

bool keepOff(QWindow *window)
{
    org_kde_plasma_shell *shell = PlasmaShell::shell();
    if (!shell || !window)
        return false;
    auto *hint = window->findChild<SurfaceHint *>(QString(), Qt::FindDirectChildrenOnly);
    if (!hint)
        hint = new SurfaceHint(window, shell);
    // A window shown before has no wl_surface until its show: then its first expose gives it.
    hint->follow();
    return true;
}

} // namespace PlasmaTaskbarHint

#include "PlasmaTaskbarHint.moc"
