// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PrivateBus.h"
#include "XServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest>

#include <cstdio>

// Small drivers of the X tools that the end-to-end tests use to act and look like a person.
namespace DesktopTools {

struct Result {
    int exitCode = -1;
    QString out;
};

// Runs a program to its end (at most ten seconds; then it is stopped) and keeps its output.
inline Result run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        XServer::stopProcess(&process);
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

inline Result xdotool(const QStringList &arguments)
{
    return run(QStringLiteral("xdotool"), arguments);
}

// Visible windows of the app with their root-relative geometry.
inline QList<QRect> appWindows()
{
    QList<QRect> rects;
    const Result ids = xdotool({"search", "--onlyvisible", "--classname", "quillon"});
    for (const QString &id : ids.out.split(u'\n', Qt::SkipEmptyParts)) {
        const Result shell = xdotool({"getwindowgeometry", "--shell", id});
        QMap<QString, int> values;
        for (const QString &line : shell.out.split(u'\n', Qt::SkipEmptyParts))
            values.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
        rects << QRect(values.value("X"), values.value("Y"), values.value("WIDTH"),
                       values.value("HEIGHT"));
    }
    return rects;
}

// The X windows listed by an X tool's output ("window id # 0x…, 0x…"), in order.
inline QList<quint32> windowIDs(const QString &text)
{
    QList<quint32> ids;
    const QString list = text.section(u'#', 1);
    for (const QString &item : list.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const quint32 id = item.trimmed().toUInt(&ok, 16);
        if (ok && id != 0)
            ids << id;
    }
    return ids;
}

// The managed windows, bottom to top, as the window manager stacks them.
inline QList<quint32> stacking()
{
    return windowIDs(run(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"}).out);
}

// The window the window manager calls active, and the one that has the keyboard focus.
inline quint32 activeWindow()
{
    const QList<quint32> ids =
        windowIDs(run(QStringLiteral("xprop"), {"-root", "_NET_ACTIVE_WINDOW"}).out);
    return ids.isEmpty() ? 0 : ids.constFirst();
}

inline quint32 focusWindow()
{
    return xdotool({"getwindowfocus"}).out.trimmed().toUInt();
}

// All windows of the app (visible or not) that X knows by its class.
inline QList<quint32> appWindowIDs()
{
    QList<quint32> ids;
    for (const QString &id :
         xdotool({"search", "--classname", "quillon"}).out.split(u'\n', Qt::SkipEmptyParts))
        ids << id.toUInt();
    return ids;
}

// Where a window's content lies on the screen. xdotool adds the frame of a managed window twice;
// xwininfo's absolute position is the one a click needs.
inline QRect windowRect(quint32 id)
{
    const Result info = run(QStringLiteral("xwininfo"), {"-id", QString::number(id)});
    QMap<QString, int> values;
    for (const QString &line : info.out.split(u'\n', Qt::SkipEmptyParts))
        values.insert(line.section(u':', 0, 0).trimmed(), line.section(u':', 1).trimmed().toInt());
    return QRect(values.value("Absolute upper-left X"), values.value("Absolute upper-left Y"),
                 values.value("Width"), values.value("Height"));
}

inline bool hasState(quint32 id, const char *state)
{
    return run(QStringLiteral("xprop"), {"-id", QString::number(id), "_NET_WM_STATE"})
        .out.contains(QLatin1String(state));
}

// Starts a window manager ("openbox" or "xfwm4") on a started X server and waits until it manages
// the screen. xfwm4 reads its settings over D-Bus, so it gets a private session bus of its own
// (in busFolder), started and stopped here like any other client. The empty text on success.
inline QString startWindowManager(XServer &x, const QString &wm, const QString &busFolder)
{
    // Its output beside the test program, for when it does not come up; one log per program,
    // as the end-to-end programs may run at the same time.
    const QString log = QCoreApplication::applicationDirPath() +
                        QStringLiteral("/%1-%2.log").arg(QCoreApplication::applicationName(), wm);
    if (wm == QLatin1String("xfwm4")) {
        const QString socket = busFolder + QStringLiteral("/wm-bus");
        QFile::remove(socket);
        if (!x.startClient(QStringLiteral("dbus-daemon"),
                           {"--session", "--nofork", "--address=unix:path=" + socket}))
            return QStringLiteral("dbus-daemon did not start");
        if (!QTest::qWaitFor([&socket] { return QFile::exists(socket); }, 30000))
            return QStringLiteral("no session bus for xfwm4");
        const QByteArray sessionBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket.toLocal8Bit());
        qputenv("NO_AT_BRIDGE", "1");
        QProcess *started = x.startClient(QStringLiteral("xfwm4"), {"--compositor=off"}, log);
        if (sessionBus.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", sessionBus);
        qunsetenv("NO_AT_BRIDGE");
        if (!started)
            return QStringLiteral("xfwm4 did not start");
    } else if (!x.startClient(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}, log)) {
        return QStringLiteral("openbox did not start");
    }
    if (!QTest::qWaitFor(
            [] {
        return run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"})
            .out.contains(QLatin1String("window id"));
            },
            30000))
        return wm + QStringLiteral(" does not manage the screen (see %1)").arg(log);
    return {};
}

// trayer as XEmbed tray in the top right corner (reserving its strip of the screen like a panel
// when `reserve` is set), once a window manager manages the screen (the
// tray docks through it). The empty text on success; `started` gets the process.
inline QString startTray(XServer &x, bool reserve = false, QProcess **started = nullptr)
{
    QProcess *tray = x.startClient(QStringLiteral("trayer"),
                                   {"--edge", "top", "--align", "right", "--widthtype", "pixel",
                                    "--width", "120", "--height", "24", "--SetDockType", "true",
                                    "--SetPartialStrut", reserve ? "true" : "false"});
    if (!tray)
        return QStringLiteral("trayer did not start");
    if (started)
        *started = tray;
    if (!QTest::qWaitFor(
            [] {
        return !xdotool({"search", "--classname", "trayer"}).out.isEmpty();
            },
            30000))
        return QStringLiteral("no tray; trayer %1")
            .arg(tray->state() == QProcess::Running ? "runs" : "ended");
    return {};
}

// Xvfb of this size with a window manager (openbox or xfwm4, whose bus lives in busFolder) and
// trayer as XEmbed tray, DISPLAY pointed at it. The empty text on success. Tried three times: on a
// loaded machine a start has now and then left the window manager without a screen (the window
// manager's and Xvfb's logs beside the test program say more).
inline QString startDesktop(XServer &x, const QString &wm = QStringLiteral("openbox"),
                            const QString &busFolder = {},
                            const QString &screen = QStringLiteral("1280x800x24"),
                            bool reserveTrayStrip = false)
{
    QString error;
    for (int attempt = 0; attempt < 3; ++attempt) {
        x.stop();
        if (!x.start(screen)) {
            error = x.error();
            continue;
        }
        qputenv("DISPLAY", x.display().toLatin1());
        error = startWindowManager(x, wm, busFolder);
        if (error.isEmpty())
            error = startTray(x, reserveTrayStrip);
        if (error.isEmpty())
            return {};
        qWarning("the desktop did not start: %s", qPrintable(error));
    }
    return error;
}

} // namespace DesktopTools

// main() of an end-to-end test: skipped where Xvfb is missing; every program started there sees a
// Vietnamese interface, the test's X display and a session bus of the test's own, never the
// developer's. Without any bus, libdbus in the app would fork dbus-launch to start one, and under
// AddressSanitizer that child can spin for good on an allocator lock held at the fork, leaving
// the app without a tray icon.
#define QUILLON_E2E_MAIN(TestClass)                                                                \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestEnvironment::instance();                                                               \
        if (!XServer::xvfbInstalled()) {                                                           \
            std::printf("SKIP: Xvfb is not installed\n");                                          \
            return XServer::skipCode;                                                              \
        }                                                                                          \
        qputenv("QT_QPA_PLATFORM", "xcb");                                                         \
        qputenv("LANGUAGE", "vi");                                                                 \
        qputenv("LANG", "C.UTF-8");                                                                \
        qunsetenv("LC_ALL");                                                                       \
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");                                                     \
        QCoreApplication app(argc, argv);                                                          \
        PrivateBus bus;                                                                            \
        if (!bus.start(TestEnvironment::instance().root()))                                        \
            std::printf("no session bus of the test's own: dbus-daemon did not start\n");          \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
