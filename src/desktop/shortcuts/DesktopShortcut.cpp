// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/shortcuts/DesktopShortcut.h"

#include "desktop/shortcuts/GnomeCustomShortcut.h"
#include "desktop/shortcuts/KdeGlobalShortcut.h"

#include <QStringList>
#include <QtGlobal>

#include <algorithm>

namespace {

bool currentDesktopIs(const QString &name)
{
    // A colon-separated list, such as "ubuntu:GNOME" or "GNOME-Classic:GNOME".
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    // Whole elements are compared, so "GNOME-Classic:GNOME" matches GNOME through its second
    // element, while "GNOME-Classic" alone does not. An unset variable gives an empty list and so
    // no match.
    return std::any_of(desktops.cbegin(), desktops.cend(), [&name](const QString &desktop) {
        return desktop.compare(name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

std::unique_ptr<DesktopShortcut> DesktopShortcut::forThisSession()
{
    // GNOME is tested first and wins if a session lists both names. Both branches stand for the
    // same combination, each in its desktop's own notation, so a change to one needs the same
    // change in the other.
    if (currentDesktopIs(QStringLiteral("GNOME")))
        return std::make_unique<GnomeCustomShortcut>(QStringLiteral("<Control><Alt>n"));
    if (currentDesktopIs(QStringLiteral("KDE")))
        return std::make_unique<KdeGlobalShortcut>((Qt::CTRL | Qt::ALT | Qt::Key_N).toCombined());
    return nullptr;
}

bool DesktopShortcut::mayWrite(const Look &before, bool *answer, QString *error)
{
    *answer = false;
    switch (before.status) {
    case Look::Status::Free:
        return true;
    case Look::Status::Ours:
        *answer = true;
        return false;
    case Look::Status::Taken:
        *error = QStringLiteral("the key is taken by %1").arg(before.holder);
        return false;
    // Unknown leaves the switch to pass on the reason the look gave; nothing is written over
    // settings that could not be read.
    case Look::Status::Unknown:
        break;
    }
    *error = before.error;
    return false;
}
