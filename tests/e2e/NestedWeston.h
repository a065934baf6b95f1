// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DesktopTools.h"
#include "WaylandSession.h"
#include "XServer.h"

#include <QStandardPaths>

// weston's X11 backend inside a private Xvfb: a Wayland session that X tools can type into.
namespace NestedWeston {

struct Started {
    bool skip = false; // a tool is missing, or weston's X11 backend does not start here
    QString why;       // empty once both run
};

// Starts Xvfb with the keyboard `layout`, then the session's weston on it, with the pointer over
// weston's window so that X gives it the keys. `tools` are what the test needs besides.
inline Started start(XServer &x, WaylandSession &session, const QString &layout,
                     const QStringList &tools)
{
    for (const QString &tool : QStringList{QStringLiteral("weston"), QStringLiteral("Xvfb"),
                                           QStringLiteral("xdotool"), QStringLiteral("setxkbmap")} +
                                   tools)
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return {true, QStringLiteral("%1 is not installed").arg(tool)};
    // -noreset: Xvfb would forget the keyboard layout when its last client leaves, before weston
    // has read it.
    if (!x.start(QStringLiteral("1280x800x24"), {QStringLiteral("-noreset")}))
        return {false, x.error()};
    qputenv("DISPLAY", x.display().toLocal8Bit());
    if (DesktopTools::run(QStringLiteral("setxkbmap"), {layout}).exitCode != 0)
        return {false, QStringLiteral("setxkbmap %1 failed").arg(layout)};
    if (!session.prepare())
        return {false, QStringLiteral("no private session bus")};
    if (!session.startCompositor({QStringLiteral("--backend=x11-backend.so"),
                                  QStringLiteral("--use-pixman"), QStringLiteral("--width=1024"),
                                  QStringLiteral("--height=768")},
                                 x.display()))
        return {true, QStringLiteral("weston's X11 backend does not start here:\n") +
                          session.compositorLog()};
    // X gives the keys to the window under the pointer: weston's, at the screen's top left.
    if (DesktopTools::xdotool({"mousemove", "512", "384"}).exitCode != 0)
        return {false, QStringLiteral("xdotool cannot move the pointer")};
    return {};
}

} // namespace NestedWeston
