// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopShortcut.h"

#include "platform/GnomeCustomShortcut.h"
#include "platform/KdeGlobalShortcut.h"

#include <QStringList>
#include <QtGlobal>

#include <algorithm>

namespace {

bool currentDesktopIs(const QString &name)
{
    // A colon-separated list, such as "ubuntu:GNOME" or "GNOME-Classic:GNOME".
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    return std::any_of(desktops.cbegin(), desktops.cend(), [&name](const QString &desktop) {
        return desktop.compare(name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

std::unique_ptr<DesktopShortcut> DesktopShortcut::forThisSession()
{
    if (currentDesktopIs(QStringLiteral("GNOME")))
        return std::make_unique<GnomeCustomShortcut>(QStringLiteral("<Control><Alt>n"));
    if (currentDesktopIs(QStringLiteral("KDE")))
        return std::make_unique<KdeGlobalShortcut>((Qt::CTRL | Qt::ALT | Qt::Key_N).toCombined());
    return nullptr;
}

bool DesktopShortcut::mayWrite(const Look &before, std::optional<QString> *answer)
{
    switch (before.status) {
    case Look::Status::Free:
        return true;
    case Look::Status::Ours:
        *answer = std::nullopt;
        return false;
    case Look::Status::Taken:
        *answer = QStringLiteral("the key is taken by %1").arg(before.holder);
        return false;
    case Look::Status::Unknown:
        break;
    }
    *answer = before.error;
    return false;
}
