// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>

// A D-Bus session bus of the test's own, without service files, so that nothing on the desktop
// is asked (or started) to do anything. start() points DBUS_SESSION_BUS_ADDRESS at it; the
// daemon is stopped by its process when the object goes.
class PrivateBus {
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Starts dbus-daemon with its socket in `folder`; false when it cannot run here.
    [[nodiscard]] bool start(const QString &folder);
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};
