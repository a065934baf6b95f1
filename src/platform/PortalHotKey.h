// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/GlobalHotKey.h"

#include <QDBusObjectPath>
#include <QString>
#include <QVariantMap>

#include <memory>

class QDBusMessage;
class QDBusPendingCallWatcher;

// A global shortcut bound through the desktop portal (org.freedesktop.portal.GlobalShortcuts),
// the way Wayland desktops give one: the app asks once, the desktop confirms with the user and
// reports each press with Activated. Binding is asynchronous; a portal that refuses or fails
// leaves the instance inert (one log line), so the app carries on without a shortcut.
class PortalHotKey final : public GlobalHotKey {
    Q_OBJECT

public:
    enum class State { Binding, Bound, Failed };

    // Whether the session bus has a portal that offers global shortcuts.
    [[nodiscard]] static bool isAvailable();

    // Nothing when the key has no name in the portal's notation; otherwise starts binding.
    // `name` identifies the shortcut to the desktop across runs, `description` is shown to
    // the user.
    [[nodiscard]] static std::unique_ptr<PortalHotKey> create(Qt::Key key,
                                                              Qt::KeyboardModifiers modifiers,
                                                              const QString &name,
                                                              const QString &description);
    ~PortalHotKey() override;

    State state() const { return m_state; }

signals:
    void stateChanged(PortalHotKey::State state);

private slots:
    // Replies of the portal's Request objects and its Activated signal, from D-Bus.
    void sessionCreated(uint response, const QVariantMap &results);
    void shortcutsBound(uint response, const QVariantMap &results);
    void portalActivated(const QDBusMessage &signal);

private:
    PortalHotKey(QString name, QString description, QString trigger);
    void createSession();
    void bindShortcuts();
    // Calls a portal method that answers through a Request object's Response signal, which is
    // delivered to `responseSlot`.
    void request(const QString &method, const QList<QVariant> &arguments, const QString &token,
                 const char *responseSlot);
    void requestSent(QDBusPendingCallWatcher *watcher, const QString &expectedPath,
                     const char *responseSlot);
    void stopListening();
    void setState(State state);
    void fail(const QString &why);

    QString m_name;
    QString m_description;
    QString m_trigger;
    QString m_session;
    // The Request object whose Response is awaited, and the slot that takes it.
    QString m_requestPath;
    const char *m_responseSlot = nullptr;
    State m_state = State::Binding;
};
