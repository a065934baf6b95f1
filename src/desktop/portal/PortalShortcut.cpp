// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/portal/PortalShortcut.h"

#include <QDBusMetaType>
#include <QStringList>

#include <algorithm>

// Moves shortcut entries across D-Bus and puts keys into the portal's trigger notation. The two
// stream operators must handle the same members in the same order, since together they define the
// wire layout. registerTypes() hands them to QtDBus, which needs that before it can marshal an
// entry or a list held in a QVariant. lists() relies on the reading operator for each element it
// demarshals.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace PortalShortcuts {

void registerTypes()
{
    // The initialiser of a function-local static runs once, even with several threads, so later
    // calls register nothing again.
    static const bool done = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        return true;
    }();
    Q_UNUSED(done);
}

bool lists(const QVariant &shortcuts, const QString &id)
{
    QList<PortalShortcut> list;
    // QtDBus leaves a compound value nested in a map as an unread QDBusArgument. A variant that
    // already holds the list takes the other branch, where an unrelated type converts to an empty
    // list and the answer is false.
    if (shortcuts.userType() == qMetaTypeId<QDBusArgument>()) {
        // Anything but the documented type is no list of ours (and would not demarshal).
        const QDBusArgument argument = shortcuts.value<QDBusArgument>();
        if (argument.currentSignature() != QLatin1String("a(sa{sv})"))
            return false;
        argument >> list;
    } else {
        list = shortcuts.value<QList<PortalShortcut>>();
    }
    return std::any_of(list.cbegin(), list.cend(),
                       [&id](const PortalShortcut &shortcut) { return shortcut.id == id; });
}

QString trigger(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QString name;
    // Letters come out lower case whatever the modifiers, as Shift is a part of its own: Key_N is
    // 13 past Key_A, which gives "n".
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        name = QChar(u'a' + (key - Qt::Key_A));
    else if (key >= Qt::Key_0 && key <= Qt::Key_9)
        name = QChar(u'0' + (key - Qt::Key_0));
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        name = QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    else if (key == Qt::Key_Space)
        name = QStringLiteral("space");
    // Without a key name, modifiers alone would make no usable trigger, so the result is empty.
    if (name.isEmpty())
        return {};
    QStringList parts;
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    parts << name;
    return parts.join(u'+');
}

} // namespace PortalShortcuts
