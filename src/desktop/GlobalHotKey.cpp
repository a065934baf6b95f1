// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/GlobalHotKey.h"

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

GlobalHotKey::GlobalHotKey(State initial, QObject *parent)
    : QObject(parent)
    , m_id(s_nextID++)
    , m_state(initial)
{
    // Paired with the removal in the destructor, so the table holds no pointer to a destroyed
    // instance.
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

void GlobalHotKey::setHeldElsewhere()
{
    // Set before the signal goes out, so a receiver of stateChanged() already sees
    // heldElsewhere().
    m_heldElsewhere = true;
    setState(State::Failed);
}

quint32 GlobalHotKey::nextID()
{
    return s_nextID;
}

void GlobalHotKey::dispatch(quint32 id)
{
    // An unknown id yields nullptr, so a press still queued when its hot key was destroyed is
    // dropped.
    if (GlobalHotKey *hotKey = live().value(id))
        emit hotKey->activated();
}

void GlobalHotKey::postPress(quint32 id)
{
    // Captures the id and not the instance, which may be gone when this runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [id] { dispatch(id); }, Qt::QueuedConnection);
}
