// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>

// A D-Bus session bus of the test's own, without service files, so that nothing on the desktop
// is asked (or started) to do anything. start() points DBUS_SESSION_BUS_ADDRESS at it; the
// daemon is stopped by its process when the object goes. A system bus of the test's own (for a
// desktop shell that wants one) is made the same way and given as DBUS_SYSTEM_BUS_ADDRESS.
class PrivateBus {
public:
    enum class Kind { Session, System };

    explicit PrivateBus(Kind kind = Kind::Session)
        : m_kind(kind)
    {
    }
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Starts dbus-daemon with its socket in `folder`; false when it cannot run here.
    [[nodiscard]] bool start(const QString &folder);
    QString address() const { return m_address; }

private:
    Kind m_kind;
    QProcess m_daemon;
    QString m_address;
};
