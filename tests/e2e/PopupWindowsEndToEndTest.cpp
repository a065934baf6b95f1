// SPDX-License-Identifier: GPL-3.0-or-later
#include "PopupWindowsTools.h"
#include "PrivateInstall.h"
#include "TestHttpServer.h"
#include "TestKeys.h"
#include "XServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRect>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

// The popup and the windows it opens, as a person meets them under real window managers: which
// window is on top, which one has the keyboard, where the popup appears.
class PopupWindowsEndToEndTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<XServer> m_x;
    QString m_desktop; // window manager and screen size of the running X server
    QProcess *m_app = nullptr;
    // Another application's window, holding the keyboard while the popup is closed (with no
    // focus window at all X would drop the hot key).
    QString m_other;

    // An X server of this size with this window manager and a tray, reused while they stay the
    // same.
    void useDesktop(const QString &wm, const QString &screen = QStringLiteral("1280x800x24"))
    {
        const QString desktop = wm + u' ' + screen;
        if (m_x && m_desktop == desktop)
            return;
        stopApp();
        m_desktop.clear();
        m_other.clear();
        m_x = std::make_unique<XServer>();
        const QString error =
            startDesktop(*m_x, wm, TestEnvironment::instance().root(), screen, true);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Twice at most: under heavy load the window has once failed to show within the
        // deadline, and what was there then is logged.
        for (int attempt = 0; attempt < 2 && m_other.isEmpty(); ++attempt)
            showOtherWindow(desktop);
        QVERIFY2(!m_other.isEmpty(), "the other application's window did not show");
        m_desktop = desktop;
    }

    void showOtherWindow(const QString &desktop)
    {
        const QString log = QCoreApplication::applicationDirPath() +
                            QStringLiteral("/e2e-popup-windows-xmessage.log");
        QProcess *other = m_x->startClient(QStringLiteral("xmessage"),
                                           {"-geometry", "+40+300", "another application"}, log);
        if (!other)
            return;
        const bool shown = QTest::qWaitFor(
            [this] {
            m_other = xdotool({"search", "--onlyvisible", "--classname", "xmessage"}).out.trimmed();
            return !m_other.isEmpty();
            },
            kTimeoutMs);
        if (shown)
            return;
        qWarning("xmessage shows no window after %d ms on %s (%s); its windows: [%s]; log: %s",
                 kTimeoutMs, qPrintable(desktop),
                 other->state() == QProcess::Running ? "running" : "ended",
                 qPrintable(xdotool({"search", "--classname", "xmessage"}).out.simplified()),
                 qPrintable(log));
        m_x->stopClient(other);
    }

    // A fresh app over a notes folder that holds one note, "hello note"; the built program, or
    // another one given.
    void startApp(const QByteArrayList &extraFiles = {},
                  const QString &program = kBin + QStringLiteral("/quillon"))
    {
        stopApp();
        QDir(notesFolder()).removeRecursively();
        writeNote(QStringLiteral("hello.md"), "hello note");
        for (const QByteArray &name : extraFiles)
            writeNote(QString::fromUtf8(name), "\xff\xfe not UTF-8");
        xdotool({"mousemove", "5", "300"});
        m_app = m_x->startClient(program, {},
                                 QCoreApplication::applicationDirPath() +
                                     QStringLiteral("/e2e-popup-windows-quillon.log"));
        QVERIFY(m_app);
        QVERIFY2(QTest::qWaitFor([] { return trayIcon().has_value(); }, kTimeoutMs),
                 "the tray icon did not appear");
    }

    void stopApp()
    {
        if (!m_app || !m_x)
            return;
        const bool clean = m_x->stopClient(m_app, kTimeoutMs);
        m_app = nullptr;
        QVERIFY2(clean,
                 "the app did not end with code 0 on SIGTERM; see e2e-popup-windows-quillon.log");
    }

    // Presses Ctrl+Alt+N until the popup shows: the tray icon of a just started app may appear
    // a moment before its hot key is registered.
    quint32 openPopupWithHotKey()
    {
        quint32 popup = 0;
        for (int attempt = 0; attempt < 4 && !popup; ++attempt) {
            xdotool({"windowactivate", "--sync", m_other});
            xdotool({"key", "ctrl+alt+n"});
            if (QTest::qWaitFor([&popup] { return (popup = popupId()) != 0; }, kTimeoutMs / 2))
                break;
        }
        return popup;
    }

    // Right click on the tray icon, then keys in its menu once it shows.
    void menuKeys(const QStringList &keys)
    {
        const std::optional<QRect> icon = trayIcon();
        QVERIFY(icon);
        const int before = appWindows().size();
        xdotool({"mousemove", QString::number(icon->center().x()),
                 QString::number(icon->center().y()), "click", "3"});
        QVERIFY2(QTest::qWaitFor([before] { return appWindows().size() > before; }, kTimeoutMs),
                 "the tray menu did not open");
        xdotool(QStringList{"key"} + keys);
    }

    void screenshot(const QString &name)
    {
        run(QStringLiteral("import"),
            {"-window", "root", QCoreApplication::applicationDirPath() + u'/' + name});
    }

private slots:
    void initTestCase()
    {
        QFile::remove(QCoreApplication::applicationDirPath() +
                      QStringLiteral("/e2e-popup-windows-quillon.log"));
        for (const char *tool :
             {"xdotool", "xprop", "xwininfo", "openbox", "xfwm4", "dbus-daemon", "trayer"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    }

    void dialogsOpenAboveThePopupWithTheKeyboard_data()
    {
        QTest::addColumn<QString>("wm");
        QTest::addColumn<QString>("dialog");
        // Where the dismissing button lies, from the bottom-right corner of the dialog's content.
        QTest::addColumn<QPoint>("button");
        const QPoint cornerButton(-30, -22);
        for (const char *wm : {"openbox", "xfwm4"}) {
            QTest::addRow("%s: delete confirmation", wm) << wm << "delete" << cornerButton;
            QTest::addRow("%s: about", wm) << wm << "about" << cornerButton;
            // Its explanation runs under the buttons; Cancel is the lower one.
            QTest::addRow("%s: folder chooser", wm) << wm << "chooser" << QPoint(-40, -57);
            QTest::addRow("%s: update alert", wm) << wm << "update" << cornerButton;
        }
    }

    void dialogsOpenAboveThePopupWithTheKeyboard()
    {
        QFETCH(QString, wm);
        QFETCH(QString, dialog);
        QFETCH(QPoint, button);
        useDesktop(wm);
        if (QTest::currentTestFailed())
            return;
        // Only a build with a feed offers a check in its menu: this one's feed refuses.
        QString program = kBin + QStringLiteral("/quillon");
        if (dialog == QLatin1String("update"))
            program = PrivateInstall::install(
                QStringLiteral("install-") + wm, QStringLiteral(QUILLON_APP_BINARY),
                QStringLiteral(QUILLON_DATA_FOLDER),
                QStringLiteral("http://127.0.0.1:%1/feed.json").arg(unusedPort()),
                TestKeys::make().publicKeyBase64());
        QVERIFY(!program.isEmpty());
        startApp({}, program);
        if (QTest::currentTestFailed())
            return;
        const quint32 popup = openPopupWithHotKey();
        QVERIFY2(popup, "the popup did not open");
        const QRect popupRect = windowRect(popup);
        // Part of the tray icon, not a window of its own: no task button, no pager entry.
        QVERIFY2(QTest::qWaitFor(
                     [popup] {
            return hasState(popup, "_NET_WM_STATE_SKIP_TASKBAR") &&
                   hasState(popup, "_NET_WM_STATE_SKIP_PAGER");
                     },
                     kTimeoutMs),
                 qPrintable(describeWindows(popup)));

        if (dialog == QLatin1String("delete"))
            click(popupRect.bottomRight() + QPoint(-23, -19)); // the trash button
        else if (dialog == QLatin1String("about"))
            menuKeys({"Up", "Up", "Return"}); // the item before "Thoát Quillon"
        else if (dialog == QLatin1String("chooser"))
            menuKeys({"Down", "Down", "Down", "Return"}); // "Đổi thư mục lưu ghi chú…"
        else if (dialog == QLatin1String("update"))
            menuKeys({"Up", "Up", "Up", "Return"}); // "Kiểm tra cập nhật…"
        if (QTest::currentTestFailed())
            return;

        // Every dialog in turn must be on top, hold the keyboard and close with a click; a
        // manual update check answers once (the popup's alert leaves the report to the menu's).
        int closed = 0;
        for (; closed < 3; ++closed) {
            quint32 top = 0;
            const bool onTop = QTest::qWaitFor(
                [&] {
                const QList<quint32> open = dialogs(popup);
                const QList<quint32> stack = stacking();
                top = open.isEmpty() ? 0 : open.constLast();
                return top && stack.indexOf(top) > stack.indexOf(popup) && activeWindow() == top &&
                       focusWindow() == top;
                },
                kTimeoutMs);
            if (!onTop)
                screenshot(QStringLiteral("e2e-dialog-under.png"));
            QVERIFY2(onTop, qPrintable(describeWindows(popup)));
            if (closed == 0)
                screenshot(QStringLiteral("e2e-dialog-%1-%2.png").arg(wm, dialog));
            click(windowRect(top).bottomRight() + button);
            QVERIFY2(QTest::qWaitFor([&] { return !stacking().contains(top); }, kTimeoutMs),
                     qPrintable("a click on its button left the dialog open; " +
                                describeWindows(popup)));
            if (dialogs(popup).isEmpty())
                break;
        }
        QCOMPARE(closed, 0);

        // Back to the popup: still open, on top again and holding the keyboard.
        QVERIFY2(QTest::qWaitFor(
                     [popup] {
            return popupId() == popup && activeWindow() == popup && focusWindow() == popup &&
                   hasState(popup, "_NET_WM_STATE_ABOVE");
                     },
                     kTimeoutMs),
                 qPrintable(describeWindows(popup)));
        QCOMPARE(readNote(QStringLiteral("hello.md")), QStringLiteral("hello note"));
        stopApp();
    }

    // The store's message (here about an unreadable file, reported at start) shows inside the
    // popup, which keeps the keyboard: nothing typed is lost to it. Escape closes the message,
    // then the popup.
    void storeMessageLeavesTheKeyboardToThePopup_data()
    {
        QTest::addColumn<QString>("wm");
        QTest::newRow("openbox") << "openbox";
        QTest::newRow("xfwm4") << "xfwm4";
    }

    void storeMessageLeavesTheKeyboardToThePopup()
    {
        QFETCH(QString, wm);
        useDesktop(wm);
        if (QTest::currentTestFailed())
            return;
        startApp({"unreadable.md"});
        if (QTest::currentTestFailed())
            return;
        const quint32 popup = openPopupWithHotKey();
        QVERIFY2(popup, "the popup did not open");
        // A search that finds the note, and Return into it.
        xdotool({"type", "--delay", "20", "NOTE"});
        xdotool({"key", "Return"});
        xdotool({"type", "--delay", "20", "MARK"});
        QVERIFY2(noteGets("MARK"), qPrintable(readNote(QStringLiteral("hello.md"))));
        screenshot(QStringLiteral("e2e-message-banner-%1.png").arg(wm));
        QVERIFY2(dialogs(popup).isEmpty() && activeWindow() == popup && focusWindow() == popup,
                 qPrintable(describeWindows(popup)));

        // The first Escape closes only the message: the popup still takes letters.
        xdotool({"key", "Escape"});
        xdotool({"type", "--delay", "20", "ESC"});
        QVERIFY2(noteGets("MARKESC"), qPrintable(readNote(QStringLiteral("hello.md"))));
        QCOMPARE(popupId(), popup);
        xdotool({"key", "Escape"});
        QVERIFY(QTest::qWaitFor([] { return popupId() == 0; }, kTimeoutMs));
        stopApp();
    }

    void typingRightAfterTheHotKeyReachesThePopup_data()
    {
        QTest::addColumn<QString>("wm");
        QTest::newRow("openbox") << "openbox";
        QTest::newRow("xfwm4") << "xfwm4";
    }

    void typingRightAfterTheHotKeyReachesThePopup()
    {
        QFETCH(QString, wm);
        useDesktop(wm);
        if (QTest::currentTestFailed())
            return;
        startApp();
        if (QTest::currentTestFailed())
            return;
        // The pointer far from the tray: the popup still hangs under the tray icon.
        xdotool({"mousemove", "100", "700"});

        quint32 popup = openPopupWithHotKey();
        QVERIFY2(popup, "the popup did not open");
        // No click: the first opening has the search field ready. Return there moves into the
        // note the search lists.
        xdotool({"type", "--delay", "20", "NOTE"});
        xdotool({"key", "Return"});
        xdotool({"type", "--delay", "20", "MARK"});
        QVERIFY2(noteGets("MARK"), qPrintable(readNote(QStringLiteral("hello.md"))));
        QVERIFY2(!readNote(QStringLiteral("hello.md")).contains("NOTE"),
                 qPrintable(readNote(QStringLiteral("hello.md"))));
        const QRect icon = *trayIcon();
        const QRect popupRect = windowRect(popup);
        // Right under the icon, below the tray's reserved strip.
        QVERIFY2(popupRect.top() > icon.bottom() && popupRect.top() <= icon.bottom() + 3,
                 qPrintable(QStringLiteral("popup top %1, icon bottom %2")
                                .arg(popupRect.top())
                                .arg(icon.bottom())));
        QVERIFY(popupRect.left() <= icon.center().x() && icon.center().x() <= popupRect.right());

        // Closed and opened again: the editor has the keyboard, its cursor where it was.
        xdotool({"key", "Escape"});
        QVERIFY(QTest::qWaitFor([] { return popupId() == 0; }, kTimeoutMs));
        popup = openPopupWithHotKey();
        QVERIFY2(popup, "the popup did not open again");
        xdotool({"type", "--delay", "20", "END"});
        QVERIFY2(noteGets("MARKEND"), qPrintable(readNote(QStringLiteral("hello.md"))));
        stopApp();
    }

    // A user's very first start from the menu shows the popup by itself (a tray icon alone is
    // easy to miss); the next start does not.
    void firstStartOpensThePopupOnce()
    {
        useDesktop(QStringLiteral("openbox"));
        if (QTest::currentTestFailed())
            return;
        QSettings settings(QStringLiteral("Quillon"), QStringLiteral("Quillon"));
        settings.remove(QStringLiteral("firstStartOpened"));
        settings.remove(QStringLiteral("welcomeShown"));
        settings.sync();
        startApp();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(QTest::qWaitFor([] { return popupId() != 0; }, kTimeoutMs),
                 "the popup did not open at the first start");
        screenshot(QStringLiteral("e2e-first-start.png"));
        // Under the icon, where it opens from a click: the user sees what the icon is for.
        const QRect icon = *trayIcon();
        const QRect r = windowRect(popupId());
        QVERIFY2(r.top() > icon.bottom() && r.top() <= icon.bottom() + 4 &&
                     r.left() <= icon.center().x() && icon.center().x() <= r.right(),
                 qPrintable(QStringLiteral("popup %1,%2 %3x%4; icon %5,%6 %7x%8")
                                .arg(r.x())
                                .arg(r.y())
                                .arg(r.width())
                                .arg(r.height())
                                .arg(icon.x())
                                .arg(icon.y())
                                .arg(icon.width())
                                .arg(icon.height())));
        stopApp();
        settings.sync();
        QCOMPARE(settings.value(QStringLiteral("firstStartOpened")).toBool(), true);
    }

    void popupFitsASmallScreen()
    {
        // 1280 × 800 at twice the scale leaves 640 × 400 for the popup and the panel.
        useDesktop(QStringLiteral("openbox"), QStringLiteral("640x400x24"));
        if (QTest::currentTestFailed())
            return;
        startApp();
        if (QTest::currentTestFailed())
            return;
        const quint32 popup = openPopupWithHotKey();
        QVERIFY2(popup, "the popup did not open");
        const QRect icon = *trayIcon();
        const QRect r = windowRect(popup);
        screenshot(QStringLiteral("e2e-small-screen.png"));
        QVERIFY2(QRect(0, icon.bottom() + 1, 640, 400 - icon.bottom() - 1).contains(r),
                 qPrintable(QStringLiteral("%1x%2+%3+%4")
                                .arg(r.width())
                                .arg(r.height())
                                .arg(r.x())
                                .arg(r.y())));
        // The editor still takes text.
        click(r.center() + QPoint(r.width() / 4, 0));
        xdotool({"type", "--delay", "20", "SMALL"});
        QVERIFY2(noteGets("SMALL"), qPrintable(readNote(QStringLiteral("hello.md"))));
        stopApp();
    }

    void cleanupTestCase()
    {
        stopApp();
        m_x.reset();
    }
};

QUILLON_E2E_MAIN(PopupWindowsEndToEndTest)

#include "PopupWindowsEndToEndTest.moc"
