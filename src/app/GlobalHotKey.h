#pragma once

#include <Qt>
#include <QtGlobal>

#include <functional>
#include <memory>

// One system-wide key combination. Each instance is one registration with its own id; a single
// process-wide handler, installed with the first instance, dispatches the presses of all of them
// to their actions on the main thread. Everything here is used on the main thread only.
class GlobalHotKey {
public:
    using Action = std::function<void()>;

    // Registers key + modifiers. Nothing when the system refuses (another client holds the
    // combination, or there is no X11 display, as under pure Wayland); the id is used up anyway.
    static std::unique_ptr<GlobalHotKey> create(Qt::Key key, Qt::KeyboardModifiers modifiers,
                                                Action action);
    ~GlobalHotKey();

    GlobalHotKey(const GlobalHotKey &) = delete;
    GlobalHotKey &operator=(const GlobalHotKey &) = delete;

    quint32 id() const { return m_id; }

    // The id the next instance will receive; ids start at 1 and are never reused.
    static quint32 nextID();

    // Runs the action registered under id, if that registration still exists.
    static void dispatch(quint32 id);

private:
    explicit GlobalHotKey(quint32 id) : m_id(id) {}

    quint32 m_id;
    bool m_registered = false;
};
