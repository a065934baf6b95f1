// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/TrayWatcher.h"

#include "desktop/Log.h"
#include "desktop/x11/X11Connection.h"
#include "desktop/x11/XEmbedTray.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QTimer>

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

// The XEmbed tray has no notification of its own short of XFixes; a cheap look at one selection
// owner every second does the job.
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
        qCWarning(lcDesktop) << "Cannot ask the tray watcher for a host:" << reply.errorName()
                             << reply.errorMessage();
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

bool TrayWatcher::hasXEmbedTray()
{
    return xembedTrayOwner() != 0;
}

quint32 TrayWatcher::xembedTrayOwner()
{
    return XEmbedTray::owner();
}

void TrayWatcher::watch()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && !m_dbusWatcher) {
        // The watcher's owner may end (a panel restarting) as well as appear.
        m_dbusWatcher = new QDBusServiceWatcher(kWatcherService, bus,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_dbusWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                &TrayWatcher::watcherOwnerChanged);
        // A watcher may come up before its host; the host's comings and goings are announced
        // on it.
        for (const char *signal :
             {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            if (!bus.connect(kWatcherService, kWatcherPath, kWatcherService,
                             QString::fromLatin1(signal), this, SLOT(checkStatusNotifier())))
                qCWarning(lcDesktop)
                    << "Cannot follow tray host registrations:" << bus.lastError().message();
    }
    if (X11Connection::connection() && !m_poll) {
        m_poll = new QTimer(this);
        m_poll->setInterval(kPollMs);
        connect(m_poll, &QTimer::timeout, this, &TrayWatcher::checkXEmbed);
        m_poll->start();
    }
    recheck();
}

void TrayWatcher::recheck()
{
    update(hasStatusNotifierHost(), false, xembedTrayOwner());
}

void TrayWatcher::checkStatusNotifier()
{
    update(hasStatusNotifierHost(), false, m_xembedOwner);
}

void TrayWatcher::watcherOwnerChanged(const QString &, const QString &, const QString &newOwner)
{
    // Items register with the watcher, not the host: a new watcher knows none of them.
    update(hasStatusNotifierHost(), !newOwner.isEmpty(), m_xembedOwner);
}

void TrayWatcher::checkXEmbed()
{
    update(m_statusNotifier, false, xembedTrayOwner());
}

void TrayWatcher::update(bool statusNotifier, bool newWatcher, quint32 xembedOwner)
{
    const bool differs = statusNotifier != m_statusNotifier || xembedOwner != m_xembedOwner;
    if (statusNotifier && (!m_statusNotifier || newWatcher))
        ++m_statusNotifierStarts;
    if (xembedOwner != 0 && xembedOwner != m_xembedOwner)
        ++m_xembedStarts;
    m_statusNotifier = statusNotifier;
    m_xembedOwner = xembedOwner;
    if (!m_reported && (statusNotifier || xembedOwner != 0)) {
        m_reported = true;
        emit available();
        return;
    }
    if (m_reported && (differs || newWatcher)) {
        qCDebug(lcDesktop) << "Tray hosts now: StatusNotifierItem" << statusNotifier << "XEmbed"
                           << xembedOwner;
        emit changed();
    }
}
