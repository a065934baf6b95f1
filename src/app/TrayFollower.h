// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>

class QTimer;
class TrayWatcher;

// Follows the system tray for the app's icon. Qt makes a StatusNotifierItem where a host is
// registered, else an XEmbed icon, and keeps that choice for the process: so a tray of the same
// kind that (re)starts needs the icon made again, and a tray of only the other kind needs a new
// process, asked for once that tray has settled and the user is not busy with the popup.
class TrayFollower : public QObject {
    Q_OBJECT

public:
    // `userBusy` tells when a restart must wait (the popup is open).
    explicit TrayFollower(std::function<bool()> userBusy, QObject *parent = nullptr);

    // Starts following; iconWanted() comes at once when a tray is there.
    void start();

signals:
    // The first tray appeared, or the icon's tray restarted: make the icon (again).
    void iconWanted();
    // Only the other kind of tray is there.
    void kindUnreachable();

private:
    enum class Kind { None, StatusNotifier, XEmbed };

    void trayAppeared();
    void traysChanged();
    void settled();
    bool kindGone() const;
    int startsOfKind() const;

    std::function<bool()> m_userBusy;
    TrayWatcher *m_watcher = nullptr;
    QTimer *m_settle = nullptr;
    Kind m_kind = Kind::None;
    // The start of the icon's tray the icon was made in.
    int m_start = 0;
};
