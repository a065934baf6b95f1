// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "desktop/GlobalHotKey.h"

#include <QDBusObjectPath>
#include <QString>
#include <QVariantMap>

#include <memory>

class QDBusMessage;
class QDBusPendingCallWatcher;

// A global shortcut bound through the desktop portal (org.freedesktop.portal.GlobalShortcuts),
// the way Wayland desktops give one: the app asks once, the desktop confirms with the user and
// reports each press with Activated. Binding is asynchronous: the session is created with the
// shortcut in its options (the only list some desktops read), the portal's list is read, and
// BindShortcuts is called only when that list lacks ours, since some desktops open their
// settings at every bind. A portal that refuses, fails, or answers without our shortcut leaves
// the instance inert in state Failed (one log line), so the app carries on without a shortcut.
class PortalHotKey final : public GlobalHotKey {
    Q_OBJECT

public:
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

private slots:
    // Replies of the portal's Request objects and its Activated signal, from D-Bus.
    void sessionCreated(uint response, const QVariantMap &results);
    void shortcutsListed(uint response, const QVariantMap &results);
    void shortcutsBound(uint response, const QVariantMap &results);
    void portalActivated(const QDBusMessage &signal);

private:
    PortalHotKey(QString name, QString description, QString trigger);
    // Our one shortcut as the portal's list type, a(sa{sv}).
    QVariant shortcutList() const;
    void createSession();
    void listShortcuts();
    void bindShortcuts();
    // Calls a portal method that answers through a Request object's Response signal, which is
    // delivered to `responseSlot`. A call the portal rejects goes to `rejected` with the reason.
    void request(const QString &method, const QList<QVariant> &arguments, const QString &token,
                 const char *responseSlot, void (PortalHotKey::*rejected)(const QString &why));
    void requestSent(QDBusPendingCallWatcher *watcher, const QString &expectedPath,
                     const char *responseSlot, void (PortalHotKey::*rejected)(const QString &why));
    void stopListening();
    void listRejected(const QString &why);
    void fail(const QString &why);

    QString m_name;
    QString m_description;
    QString m_trigger;
    QString m_session;
    // The Request object whose Response is awaited, and the slot that takes it.
    QString m_requestPath;
    const char *m_responseSlot = nullptr;
};
