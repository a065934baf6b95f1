// SPDX-License-Identifier: GPL-3.0-or-later
// The real binary on a real GNOME Shell 43 Wayland desktop, headless, on private buses: its tray
// icon in the AppIndicator extension, a tray menu that names no key while none works, the offer
// in the popup setting up GNOME's custom shortcut, then a real Ctrl+Alt+N (run by gsd-media-keys)
// opening and closing the popup, and `quillon --toggle`.
// QUILLON_SHOTS_DIR=<folder> also saves pictures of the desktop with the popup open there.
#include "GnomeDesktop.h"

class GnomeEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString error = m_desktop.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(session().startApp());
        QTRY_COMPARE_WITH_TIMEOUT(DesktopSession::trayItems().size(), 1, kTimeoutMs);
        QCOMPARE(session().opened(), 0);
        // GNOME 43 has no global shortcuts portal: the app settles on offering the key.
        QTRY_VERIFY_WITH_TIMEOUT(session().count(QStringLiteral("offer: offer")) > 0, kTimeoutMs);
    }

    void toggleOpensAndCloses()
    {
        const int opened = session().opened();
        const int closed = session().closed();
        QVERIFY(session().toggle());
        QTRY_COMPARE_WITH_TIMEOUT(session().opened(), opened + 1, kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!GnomeDesktop::windowRect(QStringLiteral("quillon")).isEmpty(),
                                 kTimeoutMs);
        saveShot(QStringLiteral("gnome-first-start-offer.png"));
        QVERIFY(session().toggle());
        QTRY_COMPARE_WITH_TIMEOUT(session().closed(), closed + 1, kTimeoutMs);
    }

    // While no key works, the tray menu's open item names none, and an item leads to the offer.
    void trayMenuNamesNoKeyWhileNoneIsBound()
    {
        const QStringList labels = session().trayMenuLabels();
        QVERIFY2(labels.contains(QStringLiteral("Mở Quillon")), qPrintable(labels.join(u'|')));
        QVERIFY2(!labels.contains(QStringLiteral("Mở Quillon (Ctrl+Alt+N)")),
                 qPrintable(labels.join(u'|')));
        QVERIFY2(labels.contains(QStringLiteral("Phím tắt Ctrl+Alt+N…")),
                 qPrintable(labels.join(u'|')));
    }

    // One click on the offer in the popup: GNOME's custom shortcut runs `quillon --toggle`, and
    // a real Ctrl+Alt+N opens and closes the popup from then on.
    void offerSetsUpCtrlAltN()
    {
        // The offer shows once the app has read GNOME's settings (off its main thread), and its
        // row makes the popup taller than 440: only then is the button where it is clicked.
        QTRY_VERIFY_WITH_TIMEOUT(session().count(QStringLiteral("offer: offer")) > 0, kTimeoutMs);
        QVERIFY(session().toggle());
        QRect popup;
        QTRY_VERIFY_WITH_TIMEOUT(
            (popup = GnomeDesktop::windowRect(QStringLiteral("quillon"))).height() > 440,
            kTimeoutMs);
        // "Đặt Ctrl+Alt+N", the offer's rightmost button, in the row across the popup's top.
        QVERIFY(m_desktop.click(popup.topRight() + kAddButton));
        QTRY_VERIFY_WITH_TIMEOUT(
            session().count(QStringLiteral("Added the GNOME custom shortcut")) > 0, kTimeoutMs);
        const QString media = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
        const QString path = QStringLiteral(
            "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/quillon/");
        QVERIFY2(m_desktop.setting(media, QStringLiteral("custom-keybindings")).contains(path),
                 qPrintable(m_desktop.setting(media, QStringLiteral("custom-keybindings"))));
        const QString entry = media + QStringLiteral(".custom-keybinding:") + path;
        QCOMPARE(m_desktop.setting(entry, QStringLiteral("binding")),
                 QStringLiteral("'<Control><Alt>n'"));
        saveShot(QStringLiteral("gnome-offer-added.png"));

        // The popup still open: the key closes it, opens it, closes it again.
        const int opened = session().opened();
        const int closed = session().closed();
        QVERIFY(GnomeDesktop::pressCtrlAltN());
        QTRY_COMPARE_WITH_TIMEOUT(session().closed(), closed + 1, kTimeoutMs);
        QVERIFY(GnomeDesktop::pressCtrlAltN());
        QTRY_COMPARE_WITH_TIMEOUT(session().opened(), opened + 1, kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!GnomeDesktop::windowRect(QStringLiteral("quillon")).isEmpty(),
                                 kTimeoutMs);
        saveShot(QStringLiteral("gnome-ctrl-alt-n-popup.png"));
        QVERIFY(GnomeDesktop::pressCtrlAltN());
        QTRY_COMPARE_WITH_TIMEOUT(session().closed(), closed + 2, kTimeoutMs);

        // Now that the key works, the menu says so.
        QTRY_VERIFY_WITH_TIMEOUT(
            session().trayMenuLabels().contains(QStringLiteral("Mở Quillon (Ctrl+Alt+N)")),
            kTimeoutMs);
    }

    // The launcher's "Mở/đóng Quillon" action, started by the shell as its dash does: the
    // running app opens the popup, and the popup has the keyboard.
    void launcherActionOpensWithTheKeyboard()
    {
        QFile source(QStringLiteral(QUILLON_SOURCE_DIR "/resources/quillon.desktop"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QString entry = QString::fromUtf8(source.readAll());
        entry.replace(QStringLiteral("Exec=quillon"),
                      QStringLiteral("Exec=") + DesktopSession::program());
        const QString path =
            TestEnvironment::instance().root() + QStringLiteral("/quillon.desktop");
        QFile launcher(path);
        QVERIFY(launcher.open(QIODevice::WriteOnly));
        launcher.write(entry.toUtf8());
        launcher.close();

        const int opened = session().opened();
        QCOMPARE(GnomeDesktop::eval(
                     QStringLiteral("imports.gi.Gio.DesktopAppInfo.new_from_filename('%1')"
                                    "    .launch_action('toggle', global.create_app_launch_context("
                                    "        global.get_current_time(), -1)); true")
                         .arg(path)),
                 QStringLiteral("true"));
        QTRY_COMPARE_WITH_TIMEOUT(session().opened(), opened + 1, kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!GnomeDesktop::windowRect(QStringLiteral("quillon")).isEmpty(),
                                 kTimeoutMs);
        const int closed = session().closed();
        QVERIFY(session().toggle());
        QTRY_COMPARE_WITH_TIMEOUT(session().closed(), closed + 1, kTimeoutMs);
    }

private:
    static constexpr int kTimeoutMs = DesktopSession::timeoutMs;
    static constexpr QPoint kAddButton{-86, 52};

    DesktopSession &session() { return m_desktop.session(); }

    void saveShot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("QUILLON_SHOTS_DIR");
        if (!folder.isEmpty())
            QVERIFY(GnomeDesktop::screenshot(folder + u'/' + name));
    }

    GnomeDesktop m_desktop;
};

QUILLON_DESKTOP_E2E_MAIN(GnomeEndToEndTest, "gnome-shell", GnomeDesktop::portal,
                         GnomeDesktop::portalGnome, GnomeDesktop::portalGtk,
                         GnomeDesktop::mediaKeys, GnomeDesktop::dconf, GnomeDesktop::trayExtension,
                         "gsettings", "gdbus")
#include "GnomeEndToEndTest.moc"
