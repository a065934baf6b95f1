#pragma once

#include "XServer.h"

#include <QCoreApplication>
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

// On a started X server: openbox as window manager, then trayer as XEmbed tray in the top right
// corner once openbox manages (the tray docks through it). The empty text on success.
inline QString startWindowManagerAndTray(XServer &x)
{
    if (!x.startClient(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}))
        return QStringLiteral("openbox did not start");
    if (!QTest::qWaitFor([] {
            return run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"})
                .out.contains(QLatin1String("window id"));
        }, 30000))
        return QStringLiteral("openbox does not manage the screen");
    QProcess *tray = x.startClient(QStringLiteral("trayer"),
                                   {"--edge", "top", "--align", "right", "--widthtype", "pixel",
                                    "--width", "120", "--height", "24", "--SetDockType", "true"});
    if (!tray)
        return QStringLiteral("trayer did not start");
    if (!QTest::qWaitFor([] { return !xdotool({"search", "--classname", "trayer"}).out.isEmpty(); },
                         30000))
        return QStringLiteral("no tray; trayer %1")
            .arg(tray->state() == QProcess::Running ? "runs" : "ended");
    return {};
}

} // namespace DesktopTools

// main() of an end-to-end test: skipped where Xvfb is missing; every program started there sees a
// Vietnamese interface, the test's X display and no session bus of the developer's desktop.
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
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
