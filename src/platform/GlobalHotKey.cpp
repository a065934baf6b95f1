// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GlobalHotKey.h"

#include "platform/X11HotKey.h"

#include <QCoreApplication>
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

GlobalHotKey::GlobalHotKey(QObject *parent)
    : QObject(parent)
    , m_id(s_nextID++)
{
    live().insert(m_id, this);
}

GlobalHotKey::~GlobalHotKey()
{
    live().remove(m_id);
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

std::unique_ptr<GlobalHotKey> createHotKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Only X11 lets a client take a key for the whole desktop; without an X11 display it refuses.
    // Another backend (a desktop portal's global shortcuts) would be chosen here.
    return X11HotKey::create(key, modifiers);
}
