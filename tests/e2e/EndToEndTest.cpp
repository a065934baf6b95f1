#include "TestEnvironment.h"
#include "DesktopTools.h"
#include "XServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>

namespace {

using DesktopTools::appWindows;
using DesktopTools::run;
using DesktopTools::xdotool;

const QString kBin = QStringLiteral(QUILLON_BIN_DIR);
const QString kWelcome = QStringLiteral(
    "# Chào mừng đến Quillon\n\nBấm Ctrl+Alt+N ở bất kỳ đâu để mở Quillon.\n\n- Ghi chú tự lưu khi bạn "
    "gõ.\n- Mỗi ghi chú là một file Markdown, mở được bằng mọi trình soạn thảo.\n- Bấm chuột phải vào "
    "biểu tượng trên khay hệ thống để mở thư mục ghi chú, hoặc chuyển sang một thư mục được đồng bộ "
    "(Nextcloud, Syncthing, Dropbox…) để dùng trên nhiều máy.");
// Longer than any double-click interval, so two clicks stay two single clicks.
constexpr int kAfterDoubleClickMs = 700;
constexpr int kTimeoutMs = 10000;

QString notesFolder()
{
    return TestEnvironment::instance().dataHome() + QStringLiteral("/Quillon/Notes");
}

QStringList noteFiles()
{
    return QDir(notesFolder()).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
}

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString onlyNote()
{
    const QStringList files = noteFiles();
    return files.size() == 1 ? readFile(notesFolder() + u'/' + files.first()) : QString();
}

std::optional<QRect> popup()
{
    for (const QRect &r : appWindows())
        if (r.size() == QSize(620, 440))
            return r;
    return std::nullopt;
}

std::optional<QRect> trayIcon()
{
    for (const QRect &r : appWindows())
        if (r.width() <= 64 && r.height() <= 64 && r.width() > 1)
            return r;
    return std::nullopt;
}

void click(QPoint at, int button = 1)
{
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
             QString::number(button)});
}

} // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private:
    XServer m_x;
    QProcess *m_app = nullptr;
    // Another application's window. It holds the keyboard focus while the popup is closed, as on a
    // real desktop: with no focus window at all (the focused popup's process just ended), X
    // discards key presses and the hot key could never fire.
    QString m_otherWindow;

    void startOtherWindow()
    {
        QVERIFY(m_x.startClient(QStringLiteral("xmessage"),
                                {"-geometry", "+40+400", "another application"}));
        QVERIFY(QTest::qWaitFor([this] {
            m_otherWindow = xdotool({"search", "--onlyvisible", "--classname", "xmessage"}).out.trimmed();
            return !m_otherWindow.isEmpty();
        }, kTimeoutMs));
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
        // The app's own output, kept beside the test program for when something fails.
        m_app = m_x.startClient(kBin + QStringLiteral("/quillon"), {},
                                QCoreApplication::applicationDirPath() + QStringLiteral("/e2e-quillon.log"));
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
        m_x.stopClient(m_app);
        m_app = nullptr;
    }

    void waitPopup(bool shown)
    {
        if (QTest::qWaitFor([shown] { return popup().has_value() == shown; }, kTimeoutMs))
            return;
        QStringList windows;
        for (const QRect &r : appWindows())
            windows << QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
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

private slots:
    void initTestCase()
    {
        QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/e2e-quillon.log"));
        for (const char *tool : {"xdotool", "openbox", "trayer", "xmessage"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        QVERIFY2(m_x.start(), qPrintable(m_x.error()));
        qputenv("DISPLAY", m_x.display().toLatin1());
        const QString desktop = DesktopTools::startWindowManagerAndTray(m_x);
        QVERIFY2(desktop.isEmpty(), qPrintable(desktop));
    }

    void firstStartWritesOneWelcomeNote()
    {
        startApp();
        QVERIFY(QTest::qWaitFor([] { return noteFiles().size() == 1; }, kTimeoutMs));
        QCOMPARE(onlyNote(), kWelcome);
    }

    void trayClicksShowThePopupBelowTheIconAndHideIt()
    {
        const QRect icon = *trayIcon();
        clickTray();
        waitPopup(true);
        const QRect r = *popup();
        QCOMPARE(r.top(), icon.bottom() + 1);
        QVERIFY(r.left() >= 0 && r.right() < 1280);
        saveScreenshot();
        QTest::qWait(kAfterDoubleClickMs);
        clickTray();
        waitPopup(false);
    }

    void fastSecondClickStillToggles()
    {
        // The second click of a double click arrives as its own event and must close again.
        const QPoint at = trayIcon()->center();
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
                 "--repeat", "2", "--delay", "80", "1"});
        QTest::qWait(kAfterDoubleClickMs);
        QVERIFY(!popup());
    }

    void hotKeyTogglesWhileAnotherWindowIsActive()
    {
        startOtherWindow();
        const QString otherId = m_otherWindow;
        activateOtherWindow();

        xdotool({"key", "ctrl+alt+n"});
        waitPopup(true);
        QVERIFY(QTest::qWaitFor([&otherId] {
            return xdotool({"getactivewindow"}).out.trimmed() != otherId;
        }, kTimeoutMs));
        xdotool({"key", "ctrl+alt+n"});
        waitPopup(false);

        // Another application becoming active closes the popup.
        xdotool({"key", "ctrl+alt+n"});
        waitPopup(true);
        xdotool({"windowactivate", "--sync", otherId});
        waitPopup(false);
    }

    void toggleCommandTogglesTheRunningApp()
    {
        const QString program = kBin + QStringLiteral("/quillon");
        QCOMPARE(run(program, {QStringLiteral("--toggle")}).exitCode, 0);
        waitPopup(true);
        QCOMPARE(run(program, {}).exitCode, 0);
        waitPopup(false);
    }

    void typingIsSavedAfterTheDelay()
    {
        openEditor();
        if (QTest::currentTestFailed())
            return;
        type(QStringLiteral(" e2e-delay"));
        QVERIFY2(QTest::qWaitFor([] { return onlyNote().contains("e2e-delay"); }, kTimeoutMs),
                 qPrintable(onlyNote()));
        QVERIFY(popup());
        xdotool({"key", "ctrl+alt+n"});
        waitPopup(false);
    }

    void closingThePopupWritesAtOnce()
    {
        openEditor();
        if (QTest::currentTestFailed())
            return;
        type(QStringLiteral(" e2e-close"));
        xdotool({"key", "Escape"});
        waitPopup(false);
        // Killed without a chance to run its save timer: only the close itself can have saved.
        stopApp(SIGKILL);
        QVERIFY2(onlyNote().contains("e2e-close"), qPrintable(onlyNote()));
    }

    void secondStartWritesNoWelcome()
    {
        startApp();
        QCOMPARE(noteFiles().size(), 1);
        QVERIFY(onlyNote().contains("e2e-close"));
    }

    void terminationWritesAPendingEdit()
    {
        openEditor();
        if (QTest::currentTestFailed())
            return;
        type(QStringLiteral(" e2e-term"));
        stopApp(SIGTERM);
        QVERIFY2(onlyNote().contains("e2e-term"), qPrintable(onlyNote()));
    }

    void autostartEntryFromTheMenuIsValid()
    {
        startApp();
        const QString entry = TestEnvironment::instance().configHome() + "/autostart/quillon.desktop";
        QVERIFY(!QFileInfo::exists(entry));
        clickTray(3);
        QVERIFY(QTest::qWaitFor([] { return appWindows().size() >= 2; }, kTimeoutMs));
        // Open, folder, change folder, (separator), "Mở cùng máy".
        xdotool({"key", "Down", "Down", "Down", "Down", "Return"});
        QVERIFY(QTest::qWaitFor([&entry] { return QFileInfo::exists(entry); }, kTimeoutMs));
        const DesktopTools::Result validate = run(QStringLiteral("desktop-file-validate"), {entry});
        QVERIFY2(validate.exitCode == 0, qPrintable(validate.out));
        QVERIFY(readFile(entry).contains("Exec=\"" + kBin + "/quillon\" --autostart\n"));
        stopApp();
    }

    void hotKeyHeldElsewhereStillLeavesTheTray()
    {
        QProcess *grabber = new QProcess;
        grabber->start(kBin + QStringLiteral("/quillon_keygrab"));
        QVERIFY(grabber->waitForReadyRead(kTimeoutMs));
        QVERIFY(grabber->readAll().startsWith("grabbed"));

        startApp();
        clickTray();
        waitPopup(true);
        QTest::qWait(kAfterDoubleClickMs);
        clickTray();
        waitPopup(false);
        stopApp();
        XServer::stopProcess(grabber);
        delete grabber;
    }

    void quittingFromTheMenuWritesAPendingEdit()
    {
        startApp();
        openEditor();
        if (QTest::currentTestFailed())
            return;
        type(QStringLiteral(" e2e-quit"));
        clickTray(3);
        QVERIFY(QTest::qWaitFor([] {
            return !xdotool({"search", "--onlyvisible", "--classname", "quillon", "--name", "^$"}).out.isEmpty() ||
                   appWindows().size() >= 3;
        }, kTimeoutMs));
        // The last item, "Thoát Quillon".
        xdotool({"key", "Up", "Return"});
        QVERIFY(m_app->waitForFinished(kTimeoutMs));
        QCOMPARE(m_app->exitCode(), 0);
        m_x.stopClient(m_app);
        m_app = nullptr;
        QVERIFY2(onlyNote().contains("e2e-quit"), qPrintable(onlyNote()));
    }

    // Ctrl+N from the search field: what is typed next lands in the new note.
    void newNoteTakesTheTyping()
    {
        startApp();
        openEditor();
        if (QTest::currentTestFailed())
            return;
        click(popup()->topLeft() + QPoint(100, 22)); // the search field
        xdotool({"key", "ctrl+n"});
        QVERIFY(QTest::qWaitFor([] { return noteFiles().size() == 2; }, kTimeoutMs));
        type(QStringLiteral("e2e-new"));
        xdotool({"key", "Escape"});
        waitPopup(false);
        QVERIFY(QTest::qWaitFor([] {
            const QStringList files = noteFiles();
            return std::any_of(files.cbegin(), files.cend(), [](const QString &name) {
                return readFile(notesFolder() + u'/' + name) == QLatin1String("e2e-new");
            });
        }, kTimeoutMs));
    }

    void outsideChangesShowWhileThePopupIsOpen()
    {
        stopApp();
        startApp();
        openEditor();
        if (QTest::currentTestFailed())
            return;
        const int count = int(noteFiles().size());
        // The note in the editor, found by its text.
        const QString before = editorText();
        QString note;
        for (const QString &name : noteFiles()) {
            if (readFile(notesFolder() + u'/' + name) == before)
                note = notesFolder() + u'/' + name;
        }
        QVERIFY2(!note.isEmpty(), qPrintable(before));

        // Rewritten by another program while shown: the editor follows, and typing then saves
        // on top of the new text without a conflict copy.
        const QString rewritten = QStringLiteral("Viết lại bởi chương trình khác\ndòng hai");
        writeFromOutside(note, rewritten);
        QString shown;
        QVERIFY2(QTest::qWaitFor([&] { return (shown = editorText()) == rewritten; }, kTimeoutMs),
                 qPrintable(shown));
        type(QStringLiteral(" e2e-after"));
        QVERIFY2(QTest::qWaitFor([&] { return readFile(note) == rewritten + " e2e-after"; }, kTimeoutMs),
                 qPrintable(readFile(note)));
        QCOMPARE(noteFiles().size(), count);

        // A file added by another program is listed: the search finds it and shows it.
        writeFromOutside(notesFolder() + QStringLiteral("/tu-noi-khac.md"),
                         QStringLiteral("e2e-added ghi chú mới"));
        xdotool({"key", "ctrl+f"});
        type(QStringLiteral("e2e-added"));
        QVERIFY2(QTest::qWaitFor([&] {
            // Back into the search field (its text stays), to the first note found, to the editor.
            xdotool({"key", "ctrl+f", "Down", "Return"});
            return (shown = editorText()) == QStringLiteral("e2e-added ghi chú mới");
        }, kTimeoutMs), qPrintable(shown));
        QCOMPARE(noteFiles().size(), count + 1);
        QVERIFY(noteFiles().filter(QStringLiteral("xung đột")).isEmpty());
        xdotool({"key", "Escape"});
        waitPopup(false);
        stopApp();
    }

    void cleanupTestCase()
    {
        stopApp();
        m_x.stop();
    }
};

QUILLON_E2E_MAIN(EndToEndTest)

#include "EndToEndTest.moc"
