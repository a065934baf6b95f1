#include "app/GlobalHotKey.h"

#include "app/HotKeyBackend.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>

namespace {

// Process-wide, touched on the main thread only.
quint32 s_nextID = 1;
bool s_installed = false;
QHash<quint32, GlobalHotKey::Action> &handlers()
{
    static QHash<quint32, GlobalHotKey::Action> table;
    return table;
}

void postPress(quint32 id)
{
    // The press is taken from the event dispatch; the action runs later from the event loop, so
    // it may freely open windows or destroy hot keys.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [id] { GlobalHotKey::dispatch(id); }, Qt::QueuedConnection);
}

} // namespace

std::unique_ptr<GlobalHotKey> GlobalHotKey::create(Qt::Key key, Qt::KeyboardModifiers modifiers,
                                                   Action action)
{
    std::unique_ptr<GlobalHotKey> hotKey(new GlobalHotKey(s_nextID++));
    if (!s_installed) {
        s_installed = true;
        HotKeyBackend::install(&postPress);
    }
    if (!HotKeyBackend::grab(hotKey->m_id, key, modifiers))
        return nullptr;
    hotKey->m_registered = true;
    handlers().insert(hotKey->m_id, std::move(action));
    return hotKey;
}

GlobalHotKey::~GlobalHotKey()
{
    if (m_registered)
        HotKeyBackend::ungrab(m_id);
    handlers().remove(m_id);
}

quint32 GlobalHotKey::nextID()
{
    return s_nextID;
}

void GlobalHotKey::dispatch(quint32 id)
{
    const auto it = handlers().constFind(id);
    if (it == handlers().constEnd())
        return;
    // A copy: the action may destroy its own hot key.
    const Action action = it.value();
    if (action)
        action();
}
