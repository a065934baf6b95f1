// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrivateBus.h"

#include <QDir>
#include <QFile>

// Runs a dbus-daemon as a child process with a configuration written on the spot, reads the
// address it prints and exports that for the programs and libraries that look for a bus. The
// environment changes only after an address has arrived. A daemon left running by a failed start
// is stopped by the destructor too.
PrivateBus::~PrivateBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }
}

bool PrivateBus::start(const QString &folder)
{
    const bool system = m_kind == Kind::System;
    const QString config = QDir(folder).filePath(system ? QStringLiteral("system-bus.conf")
                                                        : QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(
        QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>%2</type><listen>unix:tmpdir=%1</listen>"
            "<auth>EXTERNAL</auth><policy context=\"default\">"
            "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
            "<allow own=\"*\"/></policy></busconfig>\n")
            .arg(folder, system ? QStringLiteral("system") : QStringLiteral("session"))
            .toUtf8());
    // Closing flushes the buffered configuration to disk before the daemon reads it.
    file.close();
    // With --nofork the daemon stays the process that QProcess started, so terminate() reaches it;
    // --print-address sends the address to the output read below.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead())
        return false;
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        return false;
    qputenv(system ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    return true;
}
