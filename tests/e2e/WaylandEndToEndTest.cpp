// SPDX-License-Identifier: GPL-3.0-or-later
// The real binary in a pure Wayland session: a headless weston, no X server at all, and a
// StatusNotifierItem tray on a private session bus. The app tells what its popup does in its own
// log (quillon.app), which is how the test sees it: headless weston shows nothing to look at.
#include "PrivateBus.h"
#include "TestEnvironment.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

namespace {

const QString kBin = QStringLiteral(QUILLON_BIN_DIR);
constexpr int kTimeoutMs = 20000;

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The tray host's side of a StatusNotifierItem desktop (KDE Plasma, GNOME's AppIndicator
// extension): the watcher that items register with.
class FakeStatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return registered; }

    QStringList registered;

public slots:
    void RegisterStatusNotifierItem(const QString &service) { registered << service; }
    void RegisterStatusNotifierHost(const QString &service) { Q_UNUSED(service); }
};

class WaylandEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
        if (m_weston.isEmpty())
            QSKIP("weston is not installed");
        QVERIFY(m_bus.start(TestEnvironment::instance().root()));
        QVERIFY(QDBusConnection::sessionBus().registerObject(
            QStringLiteral("/StatusNotifierWatcher"), &m_watcher,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        QVERIFY(QDBusConnection::sessionBus().registerService(
            QStringLiteral("org.kde.StatusNotifierWatcher")));

        // The compositor's own runtime folder and socket name, so nothing else is reached.
        m_runtime = TestEnvironment::instance().root() + QStringLiteral("/wayland-runtime");
        QVERIFY(QDir().mkpath(m_runtime));
        QVERIFY(QFile::setPermissions(m_runtime,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_socket = QStringLiteral("quillon-test-%1").arg(QCoreApplication::applicationPid());
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        m_env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        m_env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quillon.*=true"));
        m_env.remove(QStringLiteral("DISPLAY"));

        m_compositor.setProcessEnvironment(m_env);
        m_compositor.setProcessChannelMode(QProcess::MergedChannels);
        m_compositor.setStandardOutputFile(logPath(QStringLiteral("weston")));
        m_compositor.start(m_weston,
                           {QStringLiteral("--backend=headless-backend.so"),
                            QStringLiteral("--use-pixman"), QStringLiteral("--socket=") + m_socket,
                            QStringLiteral("--idle-time=0")});
        QVERIFY(m_compositor.waitForStarted());
        QVERIFY2(QTest::qWaitFor([this] { return QFile::exists(m_runtime + u'/' + m_socket); },
                                 kTimeoutMs),
                 "weston did not open its socket");
    }

    void cleanupTestCase()
    {
        stop(m_app);
        stop(&m_compositor);
    }

    void startsTogglesAndClosesWithoutX11()
    {
        m_app = start(kBin + QStringLiteral("/quillon"), {}, QStringLiteral("quillon"));
        // The tray icon is a StatusNotifierItem; with a tray the popup stays closed at start.
        QTRY_VERIFY_WITH_TIMEOUT(!m_watcher.registered.isEmpty(), kTimeoutMs);
        QCOMPARE(opened(), 0);

        // `quillon --toggle` reaches the running app: open, close, open again.
        toggle();
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 1, kTimeoutMs);
        toggle();
        QTRY_COMPARE_WITH_TIMEOUT(closed(), 1, kTimeoutMs);
        toggle();
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 2, kTimeoutMs);
        // Headless weston has no keyboard, so focus (and closing when it goes elsewhere) cannot
        // be seen here; the popup tests cover it on X11.

        // A clean end on SIGTERM.
        QVERIFY(::kill(pid_t(m_app->processId()), SIGTERM) == 0);
        QVERIFY(m_app->waitForFinished(kTimeoutMs));
        QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app->exitCode(), 0);

        // Nothing in the log asks for, or misses, X11.
        const QString log = appLog();
        for (const char *word : {"xcb", "X11", "XEmbed", "DISPLAY", "requestActivate"})
            QVERIFY2(!log.contains(QLatin1String(word), Qt::CaseInsensitive),
                     qPrintable(
                         QStringLiteral("the log mentions %1:\n%2").arg(QLatin1String(word), log)));
    }

private:
    QString logPath(const QString &name) const
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/e2e-wayland-") + name +
               QStringLiteral(".log");
    }

    QString appLog() const { return readAll(logPath(QStringLiteral("quillon"))); }
    int opened() const { return int(appLog().count(QStringLiteral("Popup opened"))); }
    int closed() const { return int(appLog().count(QStringLiteral("Popup closed"))); }

    QProcess *start(const QString &program, const QStringList &arguments, const QString &log)
    {
        auto *process = new QProcess(this);
        process->setProcessEnvironment(m_env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setStandardOutputFile(logPath(log));
        process->start(program, arguments);
        if (!process->waitForStarted()) {
            qWarning("cannot start %s", qPrintable(program));
            delete process;
            return nullptr;
        }
        return process;
    }

    void toggle()
    {
        QProcess second;
        second.setProcessEnvironment(m_env);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(kBin + QStringLiteral("/quillon"), {QStringLiteral("--toggle")});
        QVERIFY(second.waitForFinished(kTimeoutMs));
        QVERIFY2(second.exitCode() == 0, second.readAll().constData());
    }

    // Ends a process started here, by its own id.
    static void stop(QProcess *process)
    {
        if (!process || process->state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process->processId()), SIGTERM);
        if (!process->waitForFinished(kTimeoutMs)) {
            ::kill(pid_t(process->processId()), SIGKILL);
            process->waitForFinished(kTimeoutMs);
        }
    }

    QString m_weston;
    QString m_runtime;
    QString m_socket;
    QProcessEnvironment m_env;
    PrivateBus m_bus;
    FakeStatusNotifierWatcher m_watcher;
    QProcess m_compositor;
    QProcess *m_app = nullptr;
};

QUILLON_TEST_MAIN(WaylandEndToEndTest)
#include "WaylandEndToEndTest.moc"
