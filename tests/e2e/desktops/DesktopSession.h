// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PrivateBus.h"
#include "TestEnvironment.h"
#include "XServer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <vector>

// One real desktop session brought up for a test: a session bus of the test's own (no service
// files, so nothing starts unless started here), a private runtime folder and Wayland socket
// name, and the desktop's programs, each started here, logging beside the test program,
// and stopped in reverse order, each by its id. The app under test runs in it and tells what its
// popup does in its own log (quillon.app).
class DesktopSession {
public:
    static constexpr int timeoutMs = 30000;

    explicit DesktopSession(const QString &name)
        : m_name(name)
    {
    }
    ~DesktopSession() { stopAll(); }
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    // The bus and the environment every program here gets: the test's HOME and XDG folders, the
    // Wayland socket named after the test and its process, no X11 display.
    bool prepare(const QString &desktop)
    {
        const QString root = TestEnvironment::instance().root();
        if (!m_bus.start(root))
            return false;
        m_runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        m_socket =
            QStringLiteral("quillon-%1-%2").arg(m_name).arg(QCoreApplication::applicationPid());
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
        m_env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        m_env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        m_env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
        m_env.insert(QStringLiteral("QT_LOGGING_RULES"),
                     QStringLiteral("quillon.*=true;quillon.*.debug=true"));
        // The command a desktop's own shortcut runs is found on the PATH, as after installing.
        m_env.insert(QStringLiteral("PATH"),
                     QStringLiteral(QUILLON_BIN_DIR) + u':' + m_env.value(QStringLiteral("PATH")));
        m_env.remove(QStringLiteral("DISPLAY"));
        return true;
    }

    QProcessEnvironment &env() { return m_env; }
    QString socket() const { return m_socket; }
    QString runtime() const { return m_runtime; }
    bool socketListens() const { return QFile::exists(m_runtime + u'/' + m_socket); }

    // Starts one program of the desktop, kept running until the session ends; null when it
    // cannot start.
    QProcess *start(const QString &log, const QString &program, const QStringList &arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setStandardOutputFile(logPath(log));
        process->start(program, arguments);
        if (!process->waitForStarted())
            return nullptr;
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }

    // A program of the desktop that is ready once it holds its name on the session bus.
    struct Service {
        const char *log;
        const char *program;
        const char *busName;
    };
    // Starts them in order, each once the one before is ready; the empty text when all are,
    // else which did not start and its log.
    QString startServices(std::initializer_list<Service> services)
    {
        for (const Service &service : services) {
            if (!start(QString::fromLatin1(service.log), QString::fromLatin1(service.program)) ||
                !waitForName(QString::fromLatin1(service.busName)))
                return QStringLiteral("%1 did not start:\n%2")
                    .arg(QLatin1String(service.program), log(QString::fromLatin1(service.log)));
        }
        return {};
    }

    // Runs a program of the session to its end; its output in `out`. False when it fails.
    bool run(const QString &program, const QStringList &arguments, QString *out = nullptr) const
    {
        QProcess process;
        process.setProcessEnvironment(m_env);
        process.start(program, arguments);
        const bool ended = process.waitForFinished(timeoutMs);
        if (!ended)
            XServer::stopProcess(&process);
        if (out)
            *out = QString::fromUtf8(process.readAllStandardOutput());
        if (!ended || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                         process.readAllStandardError().constData());
            return false;
        }
        return true;
    }

    // True once a program has taken `name` on the session bus.
    static bool waitForName(const QString &name)
    {
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        return QTest::qWaitFor([&] { return bus->isServiceRegistered(name).value(); }, timeoutMs);
    }

    // The tray's watcher: whether a host (the panel's tray) is there, and the items registered.
    static QVariant watcherProperty(const char *name)
    {
        QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"),
                               QStringLiteral("/StatusNotifierWatcher"),
                               QStringLiteral("org.kde.StatusNotifierWatcher"));
        return watcher.isValid() ? watcher.property(name) : QVariant();
    }
    static bool trayHostRegistered()
    {
        return watcherProperty("IsStatusNotifierHostRegistered").toBool();
    }
    static QStringList trayItems()
    {
        return watcherProperty("RegisteredStatusNotifierItems").toStringList();
    }

    // The labels of the app's tray menu as the desktop's tray reads them (DBusMenu), mnemonic
    // marks removed.
    QStringList trayMenuLabels() const
    {
        const QStringList items = trayItems();
        if (items.isEmpty())
            return {};
        // "service/path" (KDE) or "service@/path" (GNOME's extension).
        const QString item = items.constFirst();
        const qsizetype slash = item.indexOf(u'/');
        const QString service = item.left(slash).remove(u'@');
        QDBusInterface sni(service, item.mid(slash), QStringLiteral("org.kde.StatusNotifierItem"));
        const QString menu = qvariant_cast<QDBusObjectPath>(sni.property("Menu")).path();
        QString layout;
        if (menu.isEmpty() ||
            !run(QStringLiteral("gdbus"),
                 {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("-d"),
                  service, QStringLiteral("-o"), menu, QStringLiteral("-m"),
                  QStringLiteral("com.canonical.dbusmenu.GetLayout"), QStringLiteral("--"),
                  QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("@as []")},
                 &layout))
            return {};
        QStringList labels;
        static const QRegularExpression label(QStringLiteral("'label': <'((?:[^'\\\\]|\\\\.)*)'>"));
        for (auto it = label.globalMatch(layout); it.hasNext();)
            labels << it.next().captured(1).remove(u'&');
        return labels;
    }

    static QString program()
    {
        return QStringLiteral(QUILLON_BIN_DIR) + QStringLiteral("/quillon");
    }

    // The app, started like a person starts it (no arguments).
    QProcess *startApp()
    {
        m_app = start(QStringLiteral("quillon-%1").arg(++m_appStarts), program());
        return m_app;
    }
    QProcess *app() const { return m_app; }
    // Ends the app with SIGTERM and waits for its clean end.
    bool quitApp()
    {
        if (!m_app)
            return false;
        ::kill(pid_t(m_app->processId()), SIGTERM);
        const bool ended = m_app->waitForFinished(timeoutMs) &&
                           m_app->exitStatus() == QProcess::NormalExit && m_app->exitCode() == 0;
        m_app = nullptr;
        return ended;
    }

    // `quillon --toggle`, as a desktop's custom shortcut runs it.
    bool toggle() const { return run(program(), {QStringLiteral("--toggle")}); }

    QString appLog() const { return log(QStringLiteral("quillon-%1").arg(m_appStarts)); }
    int count(const QString &line) const { return int(appLog().count(line)); }
    int opened() const { return count(QStringLiteral("Popup opened")); }
    int closed() const { return count(QStringLiteral("Popup closed")); }

    QString log(const QString &what) const
    {
        QFile file(logPath(what));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString logPath(const QString &what) const
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/e2e-") + m_name + u'-' +
               what + QStringLiteral(".log");
    }

    void stopAll()
    {
        for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it)
            XServer::stopProcess(it->get());
        m_processes.clear();
        m_app = nullptr;
    }

private:
    QString m_name;
    QString m_runtime;
    QString m_socket;
    QProcessEnvironment m_env;
    PrivateBus m_bus;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QProcess *m_app = nullptr;
    int m_appStarts = 0;
};

// main() of a desktop's end-to-end test: exit 77 (skipped) when a program the desktop needs is
// not installed, so that the suite says what is missing instead of failing.
#define QUILLON_DESKTOP_E2E_MAIN(TestClass, ...)                                                   \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestEnvironment::instance();                                                               \
        for (const char *program : {__VA_ARGS__}) {                                                \
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty() &&          \
                !QFile::exists(QString::fromLatin1(program))) {                                    \
                std::printf("SKIP: %s is not installed\n", program);                               \
                return 77;                                                                         \
            }                                                                                      \
        }                                                                                          \
        qputenv("LANGUAGE", "vi");                                                                 \
        qputenv("LANG", "C.UTF-8");                                                                \
        qunsetenv("LC_ALL");                                                                       \
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");                                                     \
        QCoreApplication app(argc, argv);                                                          \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
