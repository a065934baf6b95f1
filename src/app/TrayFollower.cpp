// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TrayFollower.h"

#include "app/Log.h"
#include "desktop/TrayWatcher.h"

#include <QTimer>

namespace {

// How long only the other kind of tray must be there before a restart is asked for.
constexpr int kSettleMs = 2000;

} // namespace

TrayFollower::TrayFollower(std::function<bool()> userBusy, QObject *parent)
    : QObject(parent)
    , m_userBusy(std::move(userBusy))
    , m_watcher(new TrayWatcher(this))
    , m_settle(new QTimer(this))
{
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_settle, &QTimer::timeout, this, &TrayFollower::settled);
    connect(m_watcher, &TrayWatcher::available, this, &TrayFollower::trayAppeared);
    connect(m_watcher, &TrayWatcher::changed, this, &TrayFollower::traysChanged);
}

void TrayFollower::start()
{
    m_watcher->watch();
}

void TrayFollower::trayAppeared()
{
    m_kind = m_watcher->statusNotifierHost() ? Kind::StatusNotifier : Kind::XEmbed;
    m_start = startsOfKind();
    emit iconWanted();
}

void TrayFollower::traysChanged()
{
    if (m_kind == Kind::None)
        return;
    const bool hostThere =
        m_kind == Kind::StatusNotifier ? m_watcher->statusNotifierHost() : m_watcher->xembedTray();
    if (hostThere && startsOfKind() != m_start) {
        // A new host knows nothing of the old icon: register or dock it anew.
        qCDebug(lcApp) << "The tray restarted: the icon is made again";
        m_start = startsOfKind();
        emit iconWanted();
    }
    if (kindGone())
        m_settle->start();
    else
        m_settle->stop();
}

void TrayFollower::settled()
{
    // An answer that came too late once must not pass for a tray gone: ask again. A change
    // seen now settles anew.
    m_watcher->recheck();
    if (!kindGone() || m_settle->isActive())
        return;
    // Never under a user who is typing: the restart waits for the popup to close.
    if (m_userBusy()) {
        qCDebug(lcApp) << "The restart for the new tray waits for the popup to close";
        m_settle->start();
        return;
    }
    emit kindUnreachable();
}

bool TrayFollower::kindGone() const
{
    const bool statusNotifier = m_watcher->statusNotifierHost();
    const bool xembed = m_watcher->xembedTray();
    switch (m_kind) {
    case Kind::StatusNotifier:
        return !statusNotifier && xembed;
    case Kind::XEmbed:
        return !xembed && statusNotifier;
    case Kind::None:
        break;
    }
    return false;
}

int TrayFollower::startsOfKind() const
{
    return m_kind == Kind::StatusNotifier ? m_watcher->statusNotifierStarts()
                                          : m_watcher->xembedStarts();
}
