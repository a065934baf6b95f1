// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopShortcut.h"

#include "platform/GnomeCustomShortcut.h"

#include <QStringList>
#include <QtGlobal>

#include <algorithm>

// Chooses the shortcut backend from XDG_CURRENT_DESKTOP: GNOME must be one whole name in the list,
// in any letter case, and its custom shortcuts must be available. An unset variable gives an empty
// list and so a null pointer.
std::unique_ptr<DesktopShortcut> DesktopShortcut::forThisSession()
{
    // A colon-separated list, such as "ubuntu:GNOME" or "GNOME-Classic:GNOME".
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    const bool gnome = std::any_of(desktops.cbegin(), desktops.cend(), [](const QString &name) {
        return name.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0;
    });
    if (gnome && GnomeCustomShortcut::isAvailable())
        return std::make_unique<GnomeCustomShortcut>(QStringLiteral("<Control><Alt>n"));
    return nullptr;
}
