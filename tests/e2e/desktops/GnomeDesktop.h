// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DesktopSession.h"

#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>

// GNOME Shell 43 on Wayland, headless, with a system bus of its own, dconf, the AppIndicator
// extension (the tray), the portal with only the GNOME and GTK backends and gsd-media-keys (which
// runs the custom shortcuts). A test-only extension turns the shell's unsafe mode on, so that the
// test can read the shell's windows and press keys and buttons through Mutter's virtual input
// devices (org.gnome.Shell.Eval), which go the same way as a real keyboard's.
class GnomeDesktop {
public:
    static constexpr const char *portal = "/usr/libexec/xdg-desktop-portal";
    static constexpr const char *portalGnome = "/usr/libexec/xdg-desktop-portal-gnome";
    static constexpr const char *portalGtk = "/usr/libexec/xdg-desktop-portal-gtk";
    static constexpr const char *mediaKeys = "/usr/libexec/gsd-media-keys";
    static constexpr const char *dconf = "/usr/libexec/dconf-service";
    static constexpr const char *trayExtension =
        "/usr/share/gnome-shell/extensions/ubuntu-appindicators@ubuntu.com";
    static constexpr int leftButton = 0x110; // BTN_LEFT

    GnomeDesktop()
        : m_session(QStringLiteral("gnome"))
        , m_systemBus(PrivateBus::Kind::System)
    {
    }

    DesktopSession &session() { return m_session; }

    // Brings the desktop up; the empty text once its tray is there, else what did not start.
    QString start()
    {
        const QString root = TestEnvironment::instance().root();
        if (!m_session.prepare(QStringLiteral("GNOME")) || !m_systemBus.start(root))
            return QStringLiteral("no private buses");
        QProcessEnvironment &env = m_session.env();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_systemBus.address());
        env.insert(QStringLiteral("XDG_SESSION_DESKTOP"), QStringLiteral("gnome"));
        env.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), portalFolder());
        if (!m_session.start(QStringLiteral("dconf"), QString::fromLatin1(dconf)) ||
            !DesktopSession::waitForName(QStringLiteral("ca.desrt.dconf")) || !enableExtensions())
            return QStringLiteral("dconf did not start:\n") +
                   m_session.log(QStringLiteral("dconf"));
        if (!startShell())
            return QStringLiteral("gnome-shell did not start:\n") +
                   m_session.log(QStringLiteral("gnome-shell"));
        const QString failed = m_session.startServices({
            {"portal-gnome", portalGnome, "org.freedesktop.impl.portal.desktop.gnome"},
            {"portal-gtk", portalGtk, "org.freedesktop.impl.portal.desktop.gtk"},
            {"portal", portal, "org.freedesktop.portal.Desktop"},
            {"media-keys", mediaKeys, "org.gnome.SettingsDaemon.MediaKeys"},
        });
        if (!failed.isEmpty())
            return failed;
        return {};
    }

    // Runs JavaScript in the shell; the result as JSON text, or a null string when refused.
    static QString eval(const QString &script)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
            QStringLiteral("org.gnome.Shell"), QStringLiteral("Eval"));
        call << script;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2 ||
            !reply.arguments().at(0).toBool()) {
            // Before the shell is up there is no one to answer; afterwards a failing script
            // says why.
            if (reply.type() == QDBusMessage::ReplyMessage)
                std::fprintf(stderr, "the shell refused a script: %s\n",
                             qPrintable(reply.arguments().value(1).toString()));
            return {};
        }
        return reply.arguments().at(1).toString();
    }

    // Presses the evdev keys together on a virtual keyboard of Mutter's.
    static bool pressKeys(const QList<int> &codes)
    {
        QStringList list;
        for (int code : codes)
            list << QString::number(code);
        const QString keys = u'[' + list.join(u',') + u']';
        return eval(QStringLiteral("const C = imports.gi.Clutter;"
                                   "const k = C.get_default_backend().get_default_seat()"
                                   "    .create_virtual_device(C.InputDeviceType.KEYBOARD_DEVICE);"
                                   "const t = global.get_current_time() * 1000; const keys = %1;"
                                   "keys.forEach(c => k.notify_key(t, c, C.KeyState.PRESSED));"
                                   "keys.slice().reverse().forEach(c => k.notify_key(t, c, "
                                   "C.KeyState.RELEASED)); true")
                        .arg(keys)) == QStringLiteral("true");
    }
    static bool pressCtrlAltN() { return pressKeys({29, 56, 49}); }

    // A left click at a spot of the screen, through a virtual pointer of Mutter's.
    bool click(const QPoint &at)
    {
        // One pointer for the whole run, kept by the shell: the move is its own step, so the
        // window under the spot has the pointer before the button goes down.
        const QString pointer = QStringLiteral(
            "const C = imports.gi.Clutter;"
            "if (!global._quillonTestPointer) global._quillonTestPointer ="
            "    C.get_default_backend().get_default_seat()"
            "        .create_virtual_device(C.InputDeviceType.POINTER_DEVICE);"
            "const p = global._quillonTestPointer; const t = global.get_current_time() * 1000;");
        const QString move =
            QStringLiteral("p.notify_absolute_motion(t, %1, %2); true").arg(at.x()).arg(at.y());
        if (eval(pointer + move) != QStringLiteral("true"))
            return false;
        // The motion is queued in the shell, and the button comes through another device: under
        // load the press could reach the spot the pointer left, outside the popup, which then
        // closes. The button goes down only once the shell has the pointer where it was sent.
        const QString where = QStringLiteral("const [x, y] = global.get_pointer(); `${x},${y}`");
        const QString wanted = QStringLiteral("\"%1,%2\"").arg(at.x()).arg(at.y());
        if (!QTest::qWaitFor([&] { return eval(where) == wanted; }, DesktopSession::timeoutMs))
            return false;
        return remoteDesktopButton(true) && remoteDesktopButton(false);
    }

    // The shell's picture of the screen.
    static bool screenshot(const QString &path)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Shell.Screenshot"),
            QStringLiteral("/org/gnome/Shell/Screenshot"),
            QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("Screenshot"));
        call << false << false << path;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
               reply.arguments().constFirst().toBool();
    }

    // Where the shell shows the focused window of a program (its window class holds the name);
    // an empty rectangle while it shows none with the keyboard.
    static QRect windowRect(const QString &windowClass)
    {
        // Eval answers with the script's value as JSON.
        const QString json =
            eval(QStringLiteral(
                     "global.get_window_actors().map(a => a.get_meta_window())"
                     "    .filter(w => String(w.get_wm_class()).toLowerCase().includes('%1')"
                     "                 && w.has_focus() && w.get_compositor_private().visible)"
                     "    .map(w => { const r = w.get_frame_rect();"
                     "                return [r.x, r.y, r.width, r.height]; })")
                     .arg(windowClass.toLower()));
        const QJsonArray windows = QJsonDocument::fromJson(json.toUtf8()).array();
        if (windows.isEmpty())
            return {};
        const QJsonArray r = windows.first().toArray();
        return QRect(r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt());
    }

    // A value of the user's settings, as gsettings prints it.
    QString setting(const QString &schema, const QString &key) const
    {
        QString out;
        if (!m_session.run(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, key}, &out))
            return {};
        return out.trimmed();
    }

private:
    // A button of Mutter's remote desktop session (the one a remote desktop server drives), kept
    // on the test's connection for the whole run. Mutter's virtual pointer moves but its buttons
    // never reach a Wayland client.
    bool remoteDesktopButton(bool pressed)
    {
        const QString service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (m_remoteSession.isEmpty()) {
            const QDBusMessage created = bus.call(QDBusMessage::createMethodCall(
                service, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), service,
                QStringLiteral("CreateSession")));
            if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty())
                return false;
            m_remoteSession =
                qvariant_cast<QDBusObjectPath>(created.arguments().constFirst()).path();
            const QDBusMessage started = bus.call(QDBusMessage::createMethodCall(
                service, m_remoteSession, service + QStringLiteral(".Session"),
                QStringLiteral("Start")));
            if (started.type() != QDBusMessage::ReplyMessage) {
                std::fprintf(stderr, "no remote desktop session: %s\n",
                             qPrintable(started.errorMessage()));
                return false;
            }
        }
        QDBusMessage button = QDBusMessage::createMethodCall(service, m_remoteSession,
                                                             service + QStringLiteral(".Session"),
                                                             QStringLiteral("NotifyPointerButton"));
        button << leftButton << pressed;
        return bus.call(button).type() == QDBusMessage::ReplyMessage;
    }

    // Only the GNOME and GTK backends, as on a GNOME machine without other desktops.
    static QString portalFolder()
    {
        const QString folder = TestEnvironment::instance().root() + QStringLiteral("/portals");
        QDir().mkpath(folder);
        for (const char *file : {"gnome.portal", "gtk.portal"})
            QFile::copy(QStringLiteral("/usr/share/xdg-desktop-portal/portals/") +
                            QLatin1String(file),
                        folder + u'/' + QLatin1String(file));
        return folder;
    }

    // The tray extension and the test's own one that opens the shell to Eval; no welcome tour.
    bool enableExtensions() const
    {
        const QString folder =
            TestEnvironment::instance().dataHome() +
            QStringLiteral("/gnome-shell/extensions/quillon-test-unsafe@quillon");
        QDir().mkpath(folder);
        QFile metadata(folder + QStringLiteral("/metadata.json"));
        QFile extension(folder + QStringLiteral("/extension.js"));
        if (!metadata.open(QIODevice::WriteOnly) || !extension.open(QIODevice::WriteOnly))
            return false;
        metadata.write(R"({"uuid": "quillon-test-unsafe@quillon", "name": "Quillon test hooks",
 "description": "Lets the end-to-end tests read and drive the shell", "shell-version": ["43"]})");
        extension.write("class Extension {\n"
                        "    enable() { global.context.unsafe_mode = true; }\n"
                        "    disable() { global.context.unsafe_mode = false; }\n"
                        "}\n"
                        "function init() { return new Extension(); }\n");
        metadata.close();
        extension.close();
        const QString shell = QStringLiteral("org.gnome.shell");
        return m_session.run(QStringLiteral("gsettings"),
                             {QStringLiteral("set"), shell, QStringLiteral("enabled-extensions"),
                              QStringLiteral("['ubuntu-appindicators@ubuntu.com', "
                                             "'quillon-test-unsafe@quillon']")}) &&
               m_session.run(QStringLiteral("gsettings"),
                             {QStringLiteral("set"), shell,
                              QStringLiteral("welcome-dialog-last-shown-version"),
                              QStringLiteral("'999'")});
    }

    // The shell, until its extensions run: Eval answers, the overview shown at start is gone
    // and the tray host is registered.
    bool startShell()
    {
        if (!m_session.start(QStringLiteral("gnome-shell"), QStringLiteral("gnome-shell"),
                             {QStringLiteral("--headless"), QStringLiteral("--wayland"),
                              QStringLiteral("--no-x11"), QStringLiteral("--virtual-monitor"),
                              QStringLiteral("1280x800"), QStringLiteral("--wayland-display"),
                              m_session.socket()}))
            return false;
        const auto unsafe = [] {
            return eval(QStringLiteral("global.context.unsafe_mode")) == QStringLiteral("true");
        };
        // The shell opens its overview once the start-up animation is over; a person's first
        // window would close it, and so does this. Banners (the test's own unsafe mode, a session
        // of root) are kept off the pictures.
        const auto desktopShown = [] {
            return eval(QStringLiteral(
                       "Main.messageTray.bannerBlocked = true;"
                       "if (!Main.layoutManager._startingUp && Main.overview.visible)"
                       "    Main.overview.hide();"
                       "Main.layoutManager._startingUp || Main.overview.visible")) ==
                   QStringLiteral("false");
        };
        return QTest::qWaitFor(unsafe, DesktopSession::timeoutMs) &&
               QTest::qWaitFor(desktopShown, DesktopSession::timeoutMs) &&
               QTest::qWaitFor(&DesktopSession::trayHostRegistered, DesktopSession::timeoutMs);
    }

    DesktopSession m_session;
    PrivateBus m_systemBus;
    QString m_remoteSession;
};
