// SPDX-License-Identifier: GPL-3.0-or-later
// The real binary on a real KDE Plasma 5.27 Wayland desktop, headless, on a private bus: its tray
// icon in plasmashell's tray, Ctrl+Alt+N pressed through KWin bound by the desktop portal, no
// System Settings window at the first or a later start, `quillon --toggle`.
// QUILLON_SHOTS_DIR=<folder> also saves pictures of the desktop with the popup open there.
#include "PlasmaDesktop.h"

class PlasmaEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString error = m_desktop.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // A first start in a fresh home: the icon in the tray, the key bound without asking the user
    // to do anything, and the key opening and closing the popup.
    void firstStartBindsCtrlAltN() { startAndUseTheKey(QStringLiteral("first")); }

    void toggleOpensAndCloses()
    {
        const int opened = session().opened();
        const int closed = session().closed();
        QVERIFY(session().toggle());
        QTRY_COMPARE_WITH_TIMEOUT(session().opened(), opened + 1, kTimeoutMs);
        saveShot(QStringLiteral("kde-toggle.png"));
        QVERIFY(session().toggle());
        QTRY_COMPARE_WITH_TIMEOUT(session().closed(), closed + 1, kTimeoutMs);
    }

    // Login autostart, or the user starting it again: the portal remembers the key, and again no
    // settings window comes up.
    void laterStartKeepsCtrlAltN()
    {
        QVERIFY(session().quitApp());
        QTRY_VERIFY_WITH_TIMEOUT(DesktopSession::trayItems().isEmpty(), kTimeoutMs);
        startAndUseTheKey(QStringLiteral("later"));
    }

private:
    static constexpr int kTimeoutMs = DesktopSession::timeoutMs;

    DesktopSession &session() { return m_desktop.session(); }

    void startAndUseTheKey(const QString &which)
    {
        QVERIFY(session().startApp());
        QTRY_COMPARE_WITH_TIMEOUT(DesktopSession::trayItems().size(), 1, kTimeoutMs);
        QCOMPARE(session().opened(), 0);

        // The key is pressed once the app says the portal's answer is in (or, for an app that
        // does not say, once the portal has answered its bind).
        const auto settled = [this] {
            return session().count(QStringLiteral("hot key: bound")) +
                       session().count(QStringLiteral("hot key: failed")) >
                   0;
        };
        const auto portalAnswered = [&] {
            return settled() || session()
                                        .log(QStringLiteral("portal-kde"))
                                        .count(QStringLiteral("BindShortcuts called")) > m_binds;
        };
        QVERIFY2(QTest::qWaitFor(portalAnswered, kTimeoutMs),
                 qPrintable(QStringLiteral("no answer from the portal:\n") + session().appLog()));
        m_binds = int(session()
                          .log(QStringLiteral("portal-kde"))
                          .count(QStringLiteral("BindShortcuts called")));
        QVERIFY2(session().count(QStringLiteral("hot key: failed")) == 0,
                 qPrintable(session().appLog()));

        QVERIFY(m_desktop.pressCtrlAltN());
        QTRY_COMPARE_WITH_TIMEOUT(session().opened(), 1, kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_desktop.captions(QStringLiteral("quillon")).isEmpty(),
                                 kTimeoutMs);
        saveShot(QStringLiteral("kde-%1-start-popup.png").arg(which));
        QVERIFY(m_desktop.pressCtrlAltN());
        QTRY_COMPARE_WITH_TIMEOUT(session().closed(), 1, kTimeoutMs);

        // Plasma 5.27's portal opens System Settings at every BindShortcuts call, whatever it
        // binds: the key must have come from the session's own shortcuts. And by now (the
        // portal's answer and two key presses later) a settings window it opened would be up.
        QVERIFY2(m_binds == 0, "the app asked the portal to bind, which opens System Settings");
        const QStringList settings = m_desktop.captions(QStringLiteral("systemsettings"));
        QVERIFY2(settings.isEmpty(), qPrintable(QStringLiteral("System Settings came up: ") +
                                                settings.join(QStringLiteral(", "))));
        QVERIFY2(!m_desktop.windows().isEmpty(),
                 "the window list is empty: the KWin script failed");
    }

    void saveShot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("QUILLON_SHOTS_DIR");
        if (!folder.isEmpty())
            QVERIFY(m_desktop.screenshot(folder + u'/' + name));
    }

    PlasmaDesktop m_desktop;
    int m_binds = 0;
};

QUILLON_DESKTOP_E2E_MAIN(PlasmaEndToEndTest, PlasmaDesktop::kwin, PlasmaDesktop::portal,
                         PlasmaDesktop::portalBackend, PlasmaDesktop::activityManager, "kded5",
                         "plasmashell", "kbuildsycoca5", "systemsettings", "xdg-open", "gdbus",
                         QUILLON_BIN_DIR "/quillon_kwin_fake_input")
#include "PlasmaEndToEndTest.moc"
