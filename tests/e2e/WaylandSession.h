// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeStatusNotifierWatcher.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

// A weston of the test's own (its runtime folder and socket name, so nothing else is reached)
// with a StatusNotifierItem tray on a private session bus, and the real app in it on the Wayland
// platform. The app tells what its popup does in its own log (quillon.app), which is how the
// tests see it. Every process is started and stopped here by its id.
class WaylandSession {
public:
    static constexpr int timeoutMs = 20000;

    WaylandSession(const QString &name, FakeStatusNotifierWatcher *watcher)
        : m_name(name)
        , m_watcher(watcher)
    {
    }
    ~WaylandSession()
    {
        stop(m_app.get());
        stop(&m_compositor);
    }
    WaylandSession(const WaylandSession &) = delete;
    WaylandSession &operator=(const WaylandSession &) = delete;

    // The bus, the tray watcher and the environment every process here gets. No DISPLAY: the
    // app must not reach for X11.
    bool prepare()
    {
        const QString root = TestEnvironment::instance().root();
        if (!m_bus.start(root))
            return false;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), m_watcher,
                                QDBusConnection::ExportAllSlots |
                                    QDBusConnection::ExportAllProperties) ||
            !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")))
            return false;
        m_runtime = root + QStringLiteral("/wayland-runtime");
        if (!QDir().mkpath(m_runtime) ||
            !QFile::setPermissions(m_runtime,
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        m_socket =
            QStringLiteral("quillon-%1-%2").arg(m_name).arg(QCoreApplication::applicationPid());
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        m_env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        m_env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quillon.*=true"));
        m_env.remove(QStringLiteral("DISPLAY"));
        return true;
    }

    // Starts weston with the given backend arguments (and DISPLAY, for its X11 backend only);
    // true once it listens on its socket.
    bool startCompositor(const QStringList &backend, const QString &display = {})
    {
        QProcessEnvironment env = m_env;
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        m_compositor.setProcessEnvironment(env);
        m_compositor.setProcessChannelMode(QProcess::MergedChannels);
        m_compositor.setStandardOutputFile(logPath(QStringLiteral("weston")));
        m_compositor.start(QStringLiteral("weston"),
                           backend + QStringList{QStringLiteral("--socket=") + m_socket,
                                                 QStringLiteral("--idle-time=0")});
        if (!m_compositor.waitForStarted())
            return false;
        const auto settled = [this] {
            return QFile::exists(m_runtime + u'/' + m_socket) ||
                   m_compositor.state() == QProcess::NotRunning;
        };
        return QTest::qWaitFor(settled, timeoutMs) && m_compositor.state() == QProcess::Running;
    }

    QString compositorLog() const { return readAll(logPath(QStringLiteral("weston"))); }

    QProcess *startApp()
    {
        m_app = startClient(QStringLiteral(QUILLON_BIN_DIR) + QStringLiteral("/quillon"),
                            QStringLiteral("quillon"));
        return m_app.get();
    }

    // Another Wayland client of this compositor; null when it cannot start.
    std::unique_ptr<QProcess> startClient(const QString &program, const QString &log) const
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setStandardOutputFile(logPath(log));
        process->start(program);
        if (!process->waitForStarted())
            process.reset();
        return process;
    }
    QProcess *app() const { return m_app.get(); }

    // `quillon --toggle`, as a desktop's custom shortcut runs it.
    bool toggle() const
    {
        QProcess second;
        second.setProcessEnvironment(m_env);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(QUILLON_BIN_DIR) + QStringLiteral("/quillon"),
                     {QStringLiteral("--toggle")});
        return second.waitForFinished(timeoutMs) && second.exitCode() == 0;
    }

    QString appLog() const { return readAll(logPath(QStringLiteral("quillon"))); }
    int count(const char *line) const { return int(appLog().count(QLatin1String(line))); }
    int opened() const { return count("Popup opened"); }
    int closed() const { return count("Popup closed"); }

    // Ends a process started here, by its own id.
    static void stop(QProcess *process)
    {
        if (!process || process->state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process->processId()), SIGTERM);
        if (!process->waitForFinished(timeoutMs)) {
            ::kill(pid_t(process->processId()), SIGKILL);
            process->waitForFinished(timeoutMs);
        }
    }

    static QString readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString logPath(const QString &what) const
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/e2e-") + m_name + u'-' +
               what + QStringLiteral(".log");
    }

    QString m_name;
    FakeStatusNotifierWatcher *m_watcher;
    QString m_runtime;
    QString m_socket;
    QProcessEnvironment m_env;
    PrivateBus m_bus;
    QProcess m_compositor;
    std::unique_ptr<QProcess> m_app;
};
