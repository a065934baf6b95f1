// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GlobalHotKey.h"

#include "platform/Log.h"
#include "platform/PortalHotKey.h"
#include "platform/X11HotKey.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QMetaObject>

namespace {

// Process-wide, touched on the main thread only.
quint32 s_nextID = 1;

QHash<quint32, GlobalHotKey *> &live()
{
    static QHash<quint32, GlobalHotKey *> table;
    return table;
}

} // namespace

GlobalHotKey::GlobalHotKey(State initial, QObject *parent)
    : QObject(parent)
    , m_id(s_nextID++)
    , m_state(initial)
{
    live().insert(m_id, this);
}

GlobalHotKey::~GlobalHotKey()
{
    live().remove(m_id);
}

void GlobalHotKey::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

quint32 GlobalHotKey::nextID()
{
    return s_nextID;
}

void GlobalHotKey::dispatch(quint32 id)
{
    if (GlobalHotKey *hotKey = live().value(id))
        emit hotKey->activated();
}

void GlobalHotKey::postPress(quint32 id)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [id] { dispatch(id); }, Qt::QueuedConnection);
}

std::unique_ptr<GlobalHotKey> createHotKey(Qt::Key key, Qt::KeyboardModifiers modifiers,
                                           const QString &name, const QString &description)
{
    // On X11 a client may take a key for the whole desktop; elsewhere (Wayland) only the desktop
    // can, through its portal, and only when it offers global shortcuts.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return X11HotKey::create(key, modifiers);
    if (!PortalHotKey::isAvailable()) {
        qCInfo(lcPlatform) << "No global shortcuts on this desktop: bind `quillon --toggle` to a "
                              "key in the desktop's settings";
        return nullptr;
    }
    return PortalHotKey::create(key, modifiers, name, description);
}
