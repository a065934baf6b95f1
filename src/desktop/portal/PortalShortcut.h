// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <Qt>

// One entry of the desktop portal's shortcut list, D-Bus type (sa{sv}): the shortcut's id and
// its properties ("description", "preferred_trigger", and "trigger_description" in answers).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(PortalShortcut)

QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut);
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut);

namespace PortalShortcuts {

// Makes PortalShortcut and lists of it known to QtDBus; safe to call more than once.
void registerTypes();

// Whether a list of shortcuts from the portal (a(sa{sv}), as it arrives in a results map) has
// one with this id.
bool lists(const QVariant &shortcuts, const QString &id);

// The trigger in the portal's notation ("CTRL+ALT+n": modifiers, then the key's XKB name), or
// empty when the key has no name here.
QString trigger(Qt::Key key, Qt::KeyboardModifiers modifiers);

} // namespace PortalShortcuts
