#include "TestEnvironment.h"
#include "app/AppInfo.h"
#include "app/LoginItem.h"
#include "app/MenuText.h"
#include "app/PopupPlacement.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

void removeAutostartEntry()
{
    const QString path = LoginItem::autostartPath();
    QFileInfo info(path);
    if (info.isDir())
        QVERIFY(QDir(path).removeRecursively());
    else if (info.exists() || info.isSymLink())
        QVERIFY(QFile::remove(path));
}

} // namespace

class AppPartsTest : public QObject {
    Q_OBJECT

private slots:
    void autostartPathFollowsXdgConfigHome()
    {
        QCOMPARE(LoginItem::autostartPath(),
                 TestEnvironment::instance().configHome() + QStringLiteral("/autostart/quillon.desktop"));
    }

    void execArgumentQuoting_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/usr/bin/quillon" << "\"/usr/bin/quillon\"";
        QTest::newRow("space") << "/opt/My Apps/quillon" << "\"/opt/My Apps/quillon\"";
        QTest::newRow("dollar") << "/a$b/quillon" << "\"/a\\\\$b/quillon\"";
        QTest::newRow("double quote") << "/a\"b/quillon" << "\"/a\\\\\"b/quillon\"";
        QTest::newRow("backslash") << "/a\\b/quillon" << "\"/a\\\\\\\\b/quillon\"";
        QTest::newRow("backtick") << "/a`b/quillon" << "\"/a\\\\`b/quillon\"";
        QTest::newRow("percent") << "/100%/quillon" << "\"/100%%/quillon\"";
        QTest::newRow("accents") << "/home/hà/Ứng dụng/quillon" << "\"/home/hà/Ứng dụng/quillon\"";
    }

    void execArgumentQuoting()
    {
        QFETCH(QString, program);
        QFETCH(QString, expected);
        QCOMPARE(LoginItem::execArgument(program), expected);
    }

    void enabledFollowsTheEntry_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("enabled");
        const QByteArray head = "[Desktop Entry]\nType=Application\nName=Quillon\nExec=quillon\n";
        QTest::newRow("plain entry") << head << true;
        QTest::newRow("hidden") << head + "Hidden=true\n" << false;
        QTest::newRow("hidden false") << head + "Hidden=false\n" << true;
        QTest::newRow("gnome switched off") << head + "X-GNOME-Autostart-enabled=false\n" << false;
        QTest::newRow("gnome switched on") << head + "X-GNOME-Autostart-enabled=true\n" << true;
        QTest::newRow("spaces around =") << head + "Hidden = true\n" << false;
        QTest::newRow("key of another group")
            << head + "[Desktop Action x]\nHidden=true\n" << true;
    }

    void enabledFollowsTheEntry()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, enabled);
        removeAutostartEntry();
        writeFile(LoginItem::autostartPath(), content);
        QCOMPARE(LoginItem::isEnabled(), enabled);
    }

    void setWritesAValidEntryAndRemovesIt()
    {
        removeAutostartEntry();
        QDir(TestEnvironment::instance().configHome() + QStringLiteral("/autostart")).removeRecursively();
        QVERIFY(!LoginItem::isEnabled());

        const QString program = QStringLiteral("/opt/Quillon Apps/bin/quillon");
        QCOMPARE(LoginItem::set(true, program), std::nullopt);
        QVERIFY(LoginItem::isEnabled());
        QFile file(LoginItem::autostartPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(QStringLiteral("\nExec=\"/opt/Quillon Apps/bin/quillon\" --autostart\n")),
                 qPrintable(text));
        if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
            QProcess validate;
            validate.start(QStringLiteral("desktop-file-validate"), {LoginItem::autostartPath()});
            QVERIFY(validate.waitForFinished(10000));
            QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());
        }

        // Enabling again over an entry the user switched off turns it back on.
        writeFile(LoginItem::autostartPath(), "[Desktop Entry]\nType=Application\nName=Q\nHidden=true\n");
        QVERIFY(!LoginItem::isEnabled());
        QCOMPARE(LoginItem::set(true, program), std::nullopt);
        QVERIFY(LoginItem::isEnabled());

        QCOMPARE(LoginItem::set(false), std::nullopt);
        QVERIFY(!QFileInfo::exists(LoginItem::autostartPath()));
        QVERIFY(!LoginItem::isEnabled());
        // Disabling what is already off is no failure.
        QCOMPARE(LoginItem::set(false), std::nullopt);
    }

    void setReportsFailures()
    {
        const QString autostart = TestEnvironment::instance().configHome() + QStringLiteral("/autostart");
        removeAutostartEntry();
        QDir(autostart).removeRecursively();

        // A directory where the entry should be: it cannot be written, nor removed as an entry.
        QVERIFY(QDir().mkpath(LoginItem::autostartPath()));
        QVERIFY(!LoginItem::isEnabled());
        const std::optional<QString> writeFailure = LoginItem::set(true, QStringLiteral("/usr/bin/quillon"));
        QVERIFY(writeFailure && !writeFailure->isEmpty());
        const std::optional<QString> removeFailure = LoginItem::set(false);
        QVERIFY(removeFailure && !removeFailure->isEmpty());
        QVERIFY(QFileInfo(LoginItem::autostartPath()).isDir());
        QVERIFY(QDir(autostart).removeRecursively());

        // A file where the autostart folder should be.
        writeFile(autostart, "not a folder");
        const std::optional<QString> folderFailure = LoginItem::set(true, QStringLiteral("/usr/bin/quillon"));
        QVERIFY(folderFailure && !folderFailure->isEmpty());
        QVERIFY(!LoginItem::isEnabled());
        QVERIFY(QFile::remove(autostart));
    }

    void versionIsAStringOrEmpty_data()
    {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::newRow("both")
            << QVariantMap{{"CFBundleShortVersionString", "1.4.2"}, {"CFBundleVersion", "42"}}
            << "1.4.2" << "42";
        QTest::newRow("missing") << QVariantMap{} << "" << "";
        QTest::newRow("numbers") << QVariantMap{{"CFBundleShortVersionString", 1.5}, {"CFBundleVersion", 42}}
                                 << "" << "";
        QTest::newRow("list") << QVariantMap{{"CFBundleShortVersionString", QStringList{"1.0"}}}
                              << "" << "";
    }

    void versionIsAStringOrEmpty()
    {
        QFETCH(QVariantMap, info);
        QFETCH(QString, version);
        QFETCH(QString, build);
        QCOMPARE(AppInfo::version(info), version);
        QCOMPARE(AppInfo::build(info), build);
    }

    void versionOfThisBuildComesFromItsInfo()
    {
        QCOMPARE(AppInfo::version(), QStringLiteral(QUILLON_TEST_VERSION));
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QPoint>("expected");
        const QPoint noCursor(-1, -1);
        // Screen 1280×800 with a 24-pixel panel at the top (available area from y = 24).
        QTest::newRow("centred below the icon") << QRect(600, 1, 22, 22) << noCursor << QPoint(300, 24);
        QTest::newRow("clamped at the right edge") << QRect(1257, 1, 22, 22) << noCursor << QPoint(660, 24);
        QTest::newRow("clamped at the left edge") << QRect(2, 1, 22, 22) << noCursor << QPoint(0, 24);
        QTest::newRow("above a bottom panel") << QRect(1000, 778, 22, 22) << noCursor << QPoint(660, 338);
        QTest::newRow("near the cursor") << QRect() << QPoint(640, 300) << QPoint(330, 301);
        QTest::newRow("cursor low on screen") << QRect() << QPoint(100, 790) << QPoint(0, 350);
    }

    void placement()
    {
        QFETCH(QRect, anchor);
        QFETCH(QPoint, cursor);
        QFETCH(QPoint, expected);
        const QRect available(0, 24, 1280, 776);
        const QPoint topLeft = PopupPlacement::topLeft(QSize(620, 440), anchor, cursor, available);
        QCOMPARE(topLeft, expected);
        QVERIFY(available.contains(QRect(topLeft, QSize(620, 440))));
    }

    void screenOfThePopup_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QRect>("expected");
        // Two screens side by side: a laptop panel at the top of the left one, a small screen at
        // twice the scale (640 × 400 logical) with a bottom panel on the right.
        const QRect left(0, 24, 1280, 776);
        const QRect right(1280, 0, 640, 376);
        QTest::newRow("icon on the left screen") << QRect(1250, 1, 22, 22) << QPoint(1500, 100) << left;
        QTest::newRow("icon on the right screen") << QRect(1880, 378, 22, 22) << QPoint(10, 10) << right;
        QTest::newRow("no icon: the cursor's screen") << QRect() << QPoint(1500, 100) << right;
        QTest::newRow("icon just off every screen") << QRect(1250, -15, 22, 22) << QPoint(1500, 100) << left;
        QTest::newRow("nowhere: the first screen") << QRect() << QPoint(-50, -50) << left;
    }

    void screenOfThePopup()
    {
        QFETCH(QRect, anchor);
        QFETCH(QPoint, cursor);
        QFETCH(QRect, expected);
        const QList<PopupPlacement::Screen> screens{{QRect(0, 0, 1280, 800), QRect(0, 24, 1280, 776)},
                                                   {QRect(1280, 0, 640, 400), QRect(1280, 0, 640, 376)}};
        QCOMPARE(PopupPlacement::availableArea(screens, anchor, cursor), expected);
        QCOMPARE(PopupPlacement::availableArea({}, anchor, cursor), QRect());
    }

    void smallScreenKeepsThePopupInside()
    {
        // A popup already shrunk to the free area is placed exactly on it, never off its edges.
        const QRect available(1280, 0, 640, 376);
        const QSize size(620, 376);
        const QPoint topLeft = PopupPlacement::topLeft(size, QRect(1880, 378, 22, 22), {}, available);
        QVERIFY(available.contains(QRect(topLeft, size)));
    }

    void trayAnchor_data()
    {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<std::optional<QPoint>>("lastClick");
        QTest::addColumn<QRect>("expected");
        const QRect icon(1257, 1, 22, 22);
        QTest::newRow("geometry known") << icon << std::optional<QPoint>(QPoint(5, 5)) << icon;
        QTest::newRow("geometry known, never clicked") << icon << std::optional<QPoint>() << icon;
        QTest::newRow("no geometry: where it was clicked")
            << QRect() << std::optional<QPoint>(QPoint(1265, 10)) << QRect(1265, 10, 1, 1);
        QTest::newRow("no geometry, never clicked") << QRect() << std::optional<QPoint>() << QRect();
    }

    void trayAnchor()
    {
        QFETCH(QRect, geometry);
        QFETCH(std::optional<QPoint>, lastClick);
        QFETCH(QRect, expected);
        QCOMPARE(PopupPlacement::trayAnchor(geometry, lastClick), expected);
    }

    void menuTextShowsAsWritten_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("widgets");
        QTest::addColumn<QString>("dbusMenu");
        QTest::newRow("plain") << "Mở Quillon" << "Mở Quillon" << "Mở Quillon";
        QTest::newRow("ampersand") << "Notes & ideas" << "Notes && ideas" << "Notes && ideas";
        QTest::newRow("two ampersands") << "A & B & C" << "A && B && C" << "A && B & C";
        QTest::newRow("underscore") << "my_notes" << "my_notes" << "my__notes";
        QTest::newRow("both") << "a_b & c" << "a_b && c" << "a__b && c";
        QTest::newRow("ampersand at the end") << "R&" << "R&&" << "R&&";
    }

    void menuTextShowsAsWritten()
    {
        QFETCH(QString, title);
        QFETCH(QString, widgets);
        QFETCH(QString, dbusMenu);
        QCOMPARE(MenuText::escaped(title, MenuText::Drawer::Widgets), widgets);
        QCOMPARE(MenuText::escaped(title, MenuText::Drawer::DBusMenu), dbusMenu);
    }

    void menuTextRoundTripsThroughQtWidgets()
    {
        // What QMenu shows for a title is its text with the mnemonic markers resolved.
        QMenu menu;
        QAction *action = menu.addAction(MenuText::escaped(QStringLiteral("R&D_notes & more"),
                                                           MenuText::drawerOf(&menu)));
        QCOMPARE(MenuText::drawerOf(&menu), MenuText::Drawer::Widgets);
        QCOMPARE(action->iconText(), QStringLiteral("R&D_notes & more"));
    }
};

QUILLON_TEST_MAIN_WITH(QApplication, AppPartsTest)
#include "AppPartsTest.moc"
