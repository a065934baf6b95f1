// SPDX-License-Identifier: GPL-3.0-or-later
// Real keys under Wayland. Headless weston has no input devices, so weston runs on its X11 backend
// inside a private Xvfb instead: keys that xdotool sends to weston's X window reach the focused
// Wayland client as Wayland key events. The app itself runs on the Wayland platform with no
// DISPLAY, and its log (quillon.app) tells what its popup does.
#include "DesktopTools.h"
#include "NestedWeston.h"
#include "WaylandSession.h"

#include <QStandardPaths>

namespace {

constexpr int kTimeoutMs = WaylandSession::timeoutMs;

// Whether a note in the notes folder holds the text.
bool noteHolds(const QString &text)
{
    const QDir notes(TestEnvironment::instance().dataHome() + QStringLiteral("/Quillon/Notes"));
    for (const QString &name : notes.entryList({QStringLiteral("*.md")}, QDir::Files))
        if (WaylandSession::readAll(notes.filePath(name)).contains(text))
            return true;
    return false;
}

void press(const QString &keys)
{
    QCOMPARE(DesktopTools::xdotool({"key", keys}).exitCode, 0);
}

void type(const QString &text)
{
    QCOMPARE(DesktopTools::xdotool({"type", "--delay", "20", text}).exitCode, 0);
}

} // namespace

class WaylandTypingEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The Vietnamese layout, so that letters like đ, ê and ơ are keys of their own that
        // weston's keymap (read from the X server once, at its start) knows too.
        const NestedWeston::Started started = NestedWeston::start(
            m_x, m_session, QStringLiteral("vn"), {QStringLiteral("weston-flower")});
        if (started.skip)
            QSKIP(qPrintable(started.why));
        QVERIFY2(started.why.isEmpty(), qPrintable(started.why));
    }

    void closesOnEscapeAndWhenFocusGoesElsewhere()
    {
        QVERIFY(m_session.startApp());
        QTRY_VERIFY_WITH_TIMEOUT(!m_watcher.registered.isEmpty(), kTimeoutMs);

        // Opened by `quillon --toggle`, the popup gets the keyboard: Escape closes it.
        QVERIFY(m_session.toggle());
        QTRY_COMPARE_WITH_TIMEOUT(m_session.opened(), 1, kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(active(), 1, kTimeoutMs);
        press(QStringLiteral("Escape"));
        QTRY_COMPARE_WITH_TIMEOUT(m_session.closed(), 1, kTimeoutMs);

        // Open again; another window that takes the keyboard closes it.
        QVERIFY(m_session.toggle());
        QTRY_COMPARE_WITH_TIMEOUT(m_session.opened(), 2, kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(active(), 2, kTimeoutMs);
        std::unique_ptr<QProcess> other =
            m_session.startClient(QStringLiteral("weston-flower"), QStringLiteral("flower"));
        QVERIFY(other);
        QTRY_COMPARE_WITH_TIMEOUT(m_session.closed(), 2, kTimeoutMs);
        WaylandSession::stop(other.get());
    }

    // Follows the slot above, with the same app.
    void typingReachesTheFileAndQuittingWritesThePendingEdit()
    {
        QProcess *app = m_session.app();
        QVERIFY(app);
        QCOMPARE(m_session.closed(), 2);

        // Open again, a new note (Ctrl+N), and the typed words are saved.
        QVERIFY(m_session.toggle());
        QTRY_COMPARE_WITH_TIMEOUT(m_session.opened(), 3, kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(active(), 3, kTimeoutMs);
        press(QStringLiteral("ctrl+n"));
        type(QStringLiteral("ghi nhanh đêm nay"));
        QTRY_VERIFY_WITH_TIMEOUT(noteHolds(QStringLiteral("ghi nhanh đêm nay")), kTimeoutMs);

        // More words, then Ctrl+Q at once: the keys come in order, so the app quits with an edit
        // that its save delay has not written yet, and quitting writes it.
        type(QStringLiteral(" thêm ơi ư"));
        press(QStringLiteral("ctrl+q"));
        QVERIFY(app->waitForFinished(kTimeoutMs));
        QCOMPARE(app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(app->exitCode(), 0);
        QVERIFY2(noteHolds(QStringLiteral("ghi nhanh đêm nay thêm ơi ư")),
                 qPrintable(m_session.appLog()));
    }

private:
    // Times the app got the keyboard.
    int active() const { return m_session.count("Application state: Qt::ApplicationActive"); }

    XServer m_x;
    FakeStatusNotifierWatcher m_watcher;
    WaylandSession m_session{QStringLiteral("wayland-typing"), &m_watcher};
};

QUILLON_TEST_MAIN(WaylandTypingEndToEndTest)
#include "WaylandTypingEndToEndTest.moc"
