// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DesktopSession.h"

#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// KDE Plasma 5.27 on Wayland, headless: KWin on its virtual backend, kded (the tray's
// StatusNotifierWatcher), the activity manager plasmashell needs, the desktop portal with the KDE
// backend, and plasmashell with its panel and tray. Input is real: key presses go through KWin's
// fake-input interface, granted to the test's input tool by a desktop file.
class PlasmaDesktop {
public:
    static constexpr const char *kwin = "/usr/bin/kwin_wayland";
    static constexpr const char *portalBackend =
        "/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde";
    static constexpr const char *portal = "/usr/libexec/xdg-desktop-portal";
    static constexpr const char *activityManager =
        "/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd";

    PlasmaDesktop()
        : m_session(QStringLiteral("plasma"))
    {
    }

    DesktopSession &session() { return m_session; }

    // Brings the desktop up; the empty text once its tray is there, else what did not start.
    QString start()
    {
        if (!m_session.prepare(QStringLiteral("KDE")))
            return QStringLiteral("no private session bus");
        QProcessEnvironment &env = m_session.env();
        env.insert(QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("true"));
        env.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
        env.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), portalFolder());
        if (!grantFakeInput())
            return QStringLiteral("kbuildsycoca5 failed");
        if (!startKWin())
            return QStringLiteral("KWin did not start:\n") + m_session.log(QStringLiteral("kwin"));
        const QString failed = m_session.startServices({
            {"kded", "kded5", "org.kde.StatusNotifierWatcher"},
            {"activities", activityManager, "org.kde.ActivityManager"},
            {"portal-kde", portalBackend, "org.freedesktop.impl.portal.desktop.kde"},
            {"portal", portal, "org.freedesktop.portal.Desktop"},
        });
        if (!failed.isEmpty())
            return failed;
        if (!m_session.start(QStringLiteral("plasmashell"), QStringLiteral("plasmashell")) ||
            !QTest::qWaitFor(&DesktopSession::trayHostRegistered, DesktopSession::timeoutMs))
            return QStringLiteral("plasmashell's tray did not start:\n") +
                   m_session.log(QStringLiteral("plasmashell"));
        // The desktop and the panel on the screen, as a person sees them after logging in.
        if (!QTest::qWaitFor([this] { return captions(QStringLiteral("plasmashell")).size() >= 2; },
                             DesktopSession::timeoutMs))
            return QStringLiteral("plasmashell shows no desktop and panel");
        return {};
    }

    // Presses the evdev keys together through KWin, as a keyboard does.
    bool pressKeys(const QStringList &codes) const
    {
        return m_session.run(inputTool(), QStringList{QStringLiteral("keys")} + codes);
    }
    bool pressCtrlAltN() const
    {
        return pressKeys({QStringLiteral("29"), QStringLiteral("56"), QStringLiteral("49")});
    }

    // KWin's picture of the whole screen.
    bool screenshot(const QString &path) const
    {
        return m_session.run(
            QStringLiteral(QUILLON_BIN_DIR) + QStringLiteral("/quillon_kwin_screenshot"), {path});
    }

    // The windows KWin manages, as {"class", "caption", "active"} objects, read by a KWin script
    // that prints them into KWin's log.
    QJsonArray windows()
    {
        const QString mark = QStringLiteral("quillon-windows-%1:").arg(++m_windowQueries);
        const QString script = TestEnvironment::instance().root() +
                               QStringLiteral("/windows-%1.js").arg(m_windowQueries);
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(
            QStringLiteral("print('%1' + JSON.stringify(workspace.clientList().map(function (c) {\n"
                           "    return {class: String(c.resourceClass), caption: c.caption,\n"
                           "            active: c === workspace.activeClient};\n"
                           "})));\n")
                .arg(mark)
                .toUtf8());
        file.close();
        const QString plugin = QStringLiteral("quillon-windows-%1").arg(m_windowQueries);
        QDBusMessage load = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
            QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("loadScript"));
        load << script << plugin;
        QDBusMessage startScripts = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
            QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("start"));
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.call(load).type() != QDBusMessage::ReplyMessage ||
            bus.call(startScripts).type() != QDBusMessage::ReplyMessage)
            return {};
        QString line;
        (void)QTest::qWaitFor(
            [&] {
            const QString log = m_session.log(QStringLiteral("kwin"));
            const qsizetype at = log.indexOf(mark);
            if (at >= 0)
                line = log.mid(at + mark.size()).section(u'\n', 0, 0);
            return !line.isEmpty();
            },
            DesktopSession::timeoutMs);
        QDBusMessage unload = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
            QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("unloadScript"));
        unload << plugin;
        bus.call(unload);
        return QJsonDocument::fromJson(line.toUtf8()).array();
    }

    // Captions of the windows of one program (its window class holds the name).
    QStringList captions(const QString &windowClass)
    {
        QStringList found;
        for (const QJsonValue &window : windows())
            if (window[QStringLiteral("class")].toString().contains(windowClass,
                                                                    Qt::CaseInsensitive))
                found << window[QStringLiteral("caption")].toString();
        return found;
    }

private:
public:
    static QString inputTool()
    {
        return QStringLiteral(QUILLON_BIN_DIR) + QStringLiteral("/quillon_kwin_fake_input");
    }

private:
    // Only the KDE backend, so the portal never asks another desktop's backend.
    static QString portalFolder()
    {
        const QString folder = TestEnvironment::instance().root() + QStringLiteral("/portals");
        QDir().mkpath(folder);
        QFile::copy(QStringLiteral("/usr/share/xdg-desktop-portal/portals/kde.portal"),
                    folder + QStringLiteral("/kde.portal"));
        return folder;
    }

    // KWin lets a client use its fake-input interface when a desktop file running that very
    // program asks for it.
    bool grantFakeInput() const
    {
        const QString folder =
            TestEnvironment::instance().dataHome() + QStringLiteral("/applications");
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/quillon-test-input.desktop"));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Quillon test input\n"
                                  "Exec=%1\nNoDisplay=true\n"
                                  "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n")
                       .arg(inputTool())
                       .toUtf8());
        file.close();
        return m_session.run(QStringLiteral("kbuildsycoca5"), {});
    }

    // The installed kwin_wayland carries a file capability that makes it refuse to run on the
    // virtual backend; a plain copy of it runs.
    bool startKWin()
    {
        const QString copy = TestEnvironment::instance().root() + QStringLiteral("/kwin_wayland");
        if (!QFile::exists(copy) && !QFile::copy(QString::fromLatin1(kwin), copy))
            return false;
        m_session.env().insert(QStringLiteral("KWIN_SCREENSHOT_NO_PERMISSION_CHECKS"),
                               QStringLiteral("1"));
        if (!m_session.start(QStringLiteral("kwin"), copy,
                             {QStringLiteral("--virtual"), QStringLiteral("--no-lockscreen"),
                              QStringLiteral("--width"), QStringLiteral("1280"),
                              QStringLiteral("--height"), QStringLiteral("800"),
                              QStringLiteral("--socket"), m_session.socket()}))
            return false;
        return QTest::qWaitFor([this] { return m_session.socketListens(); },
                               DesktopSession::timeoutMs) &&
               DesktopSession::waitForName(QStringLiteral("org.kde.KWin"));
    }

    DesktopSession m_session;
    int m_windowQueries = 0;
};
