// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TrayWatcher.h"

#include "platform/Log.h"
#include "platform/X11Connection.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

// The XEmbed tray has no notification of its own short of XFixes; a cheap look at one selection
// owner every second while nothing is there does the job.
constexpr int kPollMs = 1000;
constexpr int kDBusTimeoutMs = 500;

} // namespace

TrayWatcher::TrayWatcher(QObject *parent)
    : QObject(parent)
{
}

bool TrayWatcher::isAvailable()
{
    return hasStatusNotifierHost() || hasXEmbedTray();
}

bool TrayWatcher::hasStatusNotifierHost()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kWatcherService))
        return false;
    // A plain property read with a short time-out: a watcher that hangs must not freeze the app
    // (QDBusInterface would introspect it first, synchronously, with the 25 s default).
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, kDBusTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        qCWarning(lcPlatform) << "Cannot ask the tray watcher for a host:" << reply.errorName()
                              << reply.errorMessage();
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

bool TrayWatcher::hasXEmbedTray()
{
    xcb_connection_t *c = X11Connection::connection();
    if (!c)
        return false;
    const QByteArray name =
        "_NET_SYSTEM_TRAY_S" + QByteArray::number(X11Connection::screenNumber());
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    std::free(atom);
    return owned;
}

void TrayWatcher::watch()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && !m_dbusWatcher) {
        m_dbusWatcher = new QDBusServiceWatcher(kWatcherService, bus,
                                                QDBusServiceWatcher::WatchForRegistration, this);
        connect(m_dbusWatcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayWatcher::check);
        // A watcher may come up before its host; the host's registration is announced on it.
        if (!bus.connect(kWatcherService, kWatcherPath, kWatcherService,
                         QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(check())))
            qCWarning(lcPlatform) << "Cannot follow tray host registrations:"
                                  << bus.lastError().message();
    }
    if (X11Connection::connection() && !m_poll) {
        m_poll = new QTimer(this);
        m_poll->setInterval(kPollMs);
        connect(m_poll, &QTimer::timeout, this, &TrayWatcher::check);
        m_poll->start();
    }
    check();
}

void TrayWatcher::check()
{
    if (m_reported || !isAvailable())
        return;
    m_reported = true;
    if (m_poll)
        m_poll->stop();
    emit available();
}
