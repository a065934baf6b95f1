// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/CreateHotKey.h"

#include "desktop/Log.h"
#include "desktop/portal/PortalHotKey.h"
#include "desktop/x11/X11HotKey.h"

#include <QGuiApplication>

std::unique_ptr<GlobalHotKey> createHotKey(Qt::Key key, Qt::KeyboardModifiers modifiers,
                                           const QString &name, const QString &description)
{
    // On X11 a client may take a key for the whole desktop; elsewhere (Wayland) only the desktop
    // can, through its portal, and only when it offers global shortcuts.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return X11HotKey::create(key, modifiers);
    if (!PortalHotKey::isAvailable()) {
        qCInfo(lcDesktop) << "No global shortcuts on this desktop: bind `quillon --toggle` to a "
                             "key in the desktop's settings";
        return nullptr;
    }
    return PortalHotKey::create(key, modifiers, name, description);
}
