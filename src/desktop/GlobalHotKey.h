// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QtGlobal>

// One system-wide key combination: activated() is emitted on the main thread, from the event
// loop, each time the user presses it, whichever application is in front. Each instance is one
// registration with its own id; a backend (an X11 grab, a desktop portal's shortcut) reports
// presses by id through dispatch().
// Everything here is used on the main thread only.
class GlobalHotKey : public QObject {
    Q_OBJECT

public:
    // Whether presses reach this instance: a grab is bound at once, a portal's shortcut only
    // once the desktop has confirmed it, and may fail instead.
    enum class State { Binding, Bound, Failed };

    ~GlobalHotKey() override;

    quint32 id() const { return m_id; }
    State state() const { return m_state; }
    // Failed because another program holds the combination (an X11 grab refused): binding the
    // same key elsewhere cannot work either.
    bool heldElsewhere() const { return m_heldElsewhere; }

    // The id the next instance will receive; ids start at 1 and are never reused.
    static quint32 nextID();

    // Emits activated() of the registration with this id, if it still exists.
    static void dispatch(quint32 id);

signals:
    void activated();
    // Emitted when a binding that was under way ends (Bound or Failed).
    void stateChanged(GlobalHotKey::State state);

protected:
    // Takes the next id; the registration is live (reachable by dispatch) from here on.
    explicit GlobalHotKey(State initial = State::Bound, QObject *parent = nullptr);

    void setState(State state);
    // Failed, and the system said that another program holds the key.
    void setHeldElsewhere();

    // For a backend's press handler, called from the event dispatch: dispatch(id) runs later
    // from the event loop, so a receiver may freely open windows or destroy hot keys.
    static void postPress(quint32 id);

private:
    quint32 m_id;
    State m_state;
    bool m_heldElsewhere = false;
};
