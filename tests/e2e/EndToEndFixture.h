// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tray app's end-to-end fixture: one X server with a window manager and a tray, the real
// binary started and stopped in it, and the ways a user reaches it (tray clicks, the hot key,
// typing), for the test cases that build on it.

#include "DesktopTools.h"
#include "TestEnvironment.h"
#include "XServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <optional>

using DesktopTools::appWindows;
using DesktopTools::run;
using DesktopTools::xdotool;

inline const QString kBin = QStringLiteral(QUILLON_BIN_DIR);
inline const QString kWelcome = QStringLiteral(
    "# Chào mừng đến Quillon\n\nBấm Ctrl+Alt+N ở bất kỳ đâu để mở Quillon.\n\n- Ghi chú tự lưu khi bạn "
    "gõ.\n- Mỗi ghi chú là một file Markdown, mở được bằng mọi trình soạn thảo.\n- Bấm chuột phải vào "
    "biểu tượng trên khay hệ thống để mở thư mục ghi chú, hoặc chuyển sang một thư mục được đồng bộ "
    "(Nextcloud, Syncthing, Dropbox…) để dùng trên nhiều máy.");
// Longer than any double-click interval, so two clicks stay two single clicks.
constexpr int kAfterDoubleClickMs = 700;
constexpr int kTimeoutMs = 10000;

inline QString notesFolder()
{
    return TestEnvironment::instance().dataHome() + QStringLiteral("/Quillon/Notes");
}

inline QStringList noteFiles()
{
    return QDir(notesFolder()).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
}

inline QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

inline QString onlyNote()
{
    const QStringList files = noteFiles();
    return files.size() == 1 ? readFile(notesFolder() + u'/' + files.first()) : QString();
}

// The app's own output (startApp), where it logs each opening and closing of its popup.
inline int appLogCount(const char *line)
{
    return int(readFile(QCoreApplication::applicationDirPath() + QStringLiteral("/e2e-quillon.log"))
                   .count(QLatin1String(line)));
}

// 620x440, taller by the rows across its top (the hot key offer where the key is held).
inline std::optional<QRect> popup()
{
    for (const QRect &r : appWindows())
        if (r.width() == 620 && r.height() >= 440)
            return r;
    return std::nullopt;
}

inline std::optional<QRect> trayIcon()
{
    for (const QRect &r : appWindows())
        if (r.width() <= 64 && r.height() <= 64 && r.width() > 1)
            return r;
    return std::nullopt;
}

inline void click(QPoint at, int button = 1)
{
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
             QString::number(button)});
}

class EndToEndFixture : public QObject {
protected:
    XServer m_x;
    QProcess *m_app = nullptr;
    // Another application's window. It holds the keyboard focus while the popup is closed, as on a
    // real desktop: with no focus window at all (the focused popup's process just ended), X
    // discards key presses and the hot key could never fire.
    QString m_otherWindow;

    void startOtherWindow()
    {
        const QString error = startOtherApplication();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // The same, the empty text on success, for a start that is tried again.
    QString startOtherApplication()
    {
        QProcess *other = m_x.startClient(QStringLiteral("xmessage"),
                                          {"-geometry", "+40+400", "another application"});
        if (!other)
            return QStringLiteral("xmessage did not start");
        // A loaded machine (the sanitizer build beside the whole suite) can take long to map it.
        const bool shown = QTest::qWaitFor(
            [this, other] {
            m_otherWindow =
                xdotool({"search", "--onlyvisible", "--classname", "xmessage"}).out.trimmed();
            return !m_otherWindow.isEmpty() || other->state() == QProcess::NotRunning;
            },
            3 * kTimeoutMs);
        if (shown && !m_otherWindow.isEmpty())
            return {};
        return other->state() == QProcess::NotRunning
                   ? QStringLiteral("xmessage ended with %1").arg(other->exitCode())
                   : QStringLiteral("xmessage does not show");
    }

    void activateOtherWindow()
    {
        if (!m_otherWindow.isEmpty())
            xdotool({"windowactivate", "--sync", m_otherWindow});
    }

    // A picture of the open popup over the desktop: beside the test program, and as popup.png in
    // $QUILLON_DOCS_DIR when that is set (the README's screenshot).
    void saveScreenshot()
    {
        QTest::qWait(300); // let the first paint land before the picture
        QString target = QCoreApplication::applicationDirPath() + QStringLiteral("/e2e-popup.png");
        const QByteArray docs = qgetenv("QUILLON_DOCS_DIR");
        if (!docs.isEmpty())
            target = QString::fromLocal8Bit(docs) + QStringLiteral("/popup.png");
        QCOMPARE(run(kBin + QStringLiteral("/quillon_screenshot"), {target}).exitCode, 0);
        QVERIFY(QFileInfo(target).size() > 0);
    }

    void startApp()
    {
        // The pointer rests away from where the new tray icon will appear.
        xdotool({"mousemove", "5", "700"});
        // The app's own output, kept beside the test program for when something fails; with its
        // debug lines, which say when the popup opens and closes.
        qputenv("QT_LOGGING_RULES", "quillon.app.debug=true");
        m_app = m_x.startClient(kBin + QStringLiteral("/quillon"), {},
                                QCoreApplication::applicationDirPath() +
                                    QStringLiteral("/e2e-quillon.log"));
        QVERIFY(m_app);
        QVERIFY2(QTest::qWaitFor([] { return trayIcon().has_value(); }, kTimeoutMs),
                 "the tray icon did not appear");
        QVERIFY2(m_app->state() == QProcess::Running, "another instance was still running");
        activateOtherWindow();
    }

    void stopApp(int signal = SIGTERM)
    {
        if (!m_app)
            return;
        const qint64 pid = m_app->processId();
        if (m_app->state() != QProcess::NotRunning && pid > 0)
            ::kill(pid_t(pid), signal);
        QVERIFY(m_app->state() == QProcess::NotRunning || m_app->waitForFinished(kTimeoutMs));
        const bool clean = m_x.stopClient(m_app);
        m_app = nullptr;
        // SIGTERM quits in order; any other exit (a sanitizer's report) is a fault.
        if (signal == SIGTERM)
            QVERIFY2(clean, "the app did not end with code 0 on SIGTERM; see e2e-quillon.log");
    }

    void waitPopup(bool shown)
    {
        if (QTest::qWaitFor([shown] { return popup().has_value() == shown; }, kTimeoutMs))
            return;
        QStringList windows;
        for (const QRect &r : appWindows())
            windows << QStringLiteral("%1x%2+%3+%4")
                           .arg(r.width())
                           .arg(r.height())
                           .arg(r.x())
                           .arg(r.y());
        QFAIL(qPrintable((shown ? QStringLiteral("the popup did not open; windows: ")
                                : QStringLiteral("the popup did not close; windows: ")) +
                         windows.join(u' ')));
    }

    void clickTray(int button = 1)
    {
        const std::optional<QRect> icon = trayIcon();
        QVERIFY(icon);
        click(icon->center(), button);
    }

    // Opens the popup with the hot key and puts the cursor into the editor. The key is pressed
    // again while the popup does not show: on a loaded machine the tray icon of a just started
    // app may appear a moment before its hot key is registered, and that press is lost.
    void openEditor()
    {
        for (int attempt = 0; attempt < 4 && !popup(); ++attempt) {
            xdotool({"key", "ctrl+alt+n"});
            if (QTest::qWaitFor([] { return popup().has_value(); }, kTimeoutMs / 2))
                break;
        }
        waitPopup(true);
        if (const std::optional<QRect> r = popup())
            click(r->topLeft() + QPoint(420, 300));
    }

    void type(const QString &text) { xdotool({"type", "--delay", "15", text}); }

    // The whole text of the focused editor, copied to the clipboard and read back from there;
    // the selection is then dropped with the cursor at the end.
    static QString editorText()
    {
        xdotool({"key", "ctrl+a", "ctrl+c", "ctrl+End"});
        return run(kBin + QStringLiteral("/quillon_clipboard"), {}).out;
    }

    // Another program (a shell) writes the file in place.
    static void writeFromOutside(const QString &path, const QString &text)
    {
        QCOMPARE(run(QStringLiteral("sh"), {"-c", "printf '%s' \"$1\" > \"$2\"", "sh", text, path})
                     .exitCode,
                 0);
    }
};
