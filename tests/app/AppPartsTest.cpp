// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "app/AppInfo.h"
#include "app/CommandLine.h"
#include "app/FolderChooser.h"
#include "app/PopupPlacement.h"
#include "lang/Lang.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>

// Tests the version, command-line, popup-placement and folder-chooser helpers, nearly all with
// data tables: a slot ending in _data fills the rows, and the slot of the same name without the
// suffix runs once for each row. Placement gets screens, icon and cursor as plain values, so no
// real tray or second monitor is needed; the folder tests work in temporary directories, and one
// shows a real dialog. The interface language is shared by the whole process, so tests that
// compare texts set it first, and those that switch to Vietnamese return to English.
class AppPartsTest : public QObject {
    Q_OBJECT

private slots:
    void versionIsAStringOrEmpty_data()
    {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::newRow("both") << QVariantMap{{"CFBundleShortVersionString", "1.4.2"},
                                             {"CFBundleVersion", "42"}}
                              << "1.4.2"
                              << "42";
        QTest::newRow("missing") << QVariantMap{} << ""
                                 << "";
        // QVariant would readily turn 1.5 into text, so this row catches a reader that converts
        // instead of checking the type. The one-element list below does the same, as QVariant
        // converts that to a string too.
        QTest::newRow("numbers") << QVariantMap{{"CFBundleShortVersionString", 1.5},
                                                {"CFBundleVersion", 42}}
                                 << ""
                                 << "";
        QTest::newRow("list") << QVariantMap{{"CFBundleShortVersionString", QStringList{"1.0"}}}
                              << ""
                              << "";
    }

    void versionIsAStringOrEmpty()
    {
        QFETCH(QVariantMap, info);
        QFETCH(QString, version);
        QFETCH(QString, build);
        QCOMPARE(AppInfo::version(info), version);
        QCOMPARE(AppInfo::build(info), build);
    }

    // The overload without arguments reads the running build's own info; the expected version
    // comes in as a macro, so no number is repeated here.
    void versionOfThisBuildComesFromItsInfo()
    {
        QCOMPARE(AppInfo::version(), QStringLiteral(QUILLON_TEST_VERSION));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("runs");
        // The toggle and autostart columns are compared only in rows where `runs` is true;
        // elsewhere their false is a filler.
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<bool>("autostart");
        // A regular expression, not literal text: "^$" accepts no printed text, and the dots of a
        // version number are escaped.
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("nothing") << QStringList{} << true << false << false << "^$" << 0;
        QTest::newRow("toggle") << QStringList{"--toggle"} << true << true << false << "^$" << 0;
        QTest::newRow("autostart")
            << QStringList{"--autostart"} << true << false << true << "^$" << 0;
        QTest::newRow("version") << QStringList{"--version"} << false << false << false
                                 << "^Quillon 1\\.4\\.2\n$" << 0;
        // --toggle stands first, so a parser that settled on the first option it met would fail
        // here.
        QTest::newRow("version wins over toggle") << QStringList{"--toggle", "--version"} << false
                                                  << false << false << "^Quillon 1\\.4\\.2\n$" << 0;
        // The options must appear in this order; each ".*" may run across line breaks because the
        // test lets the dot match them.
        const QString usage = "^Usage: quillon .*--toggle .*--autostart .*--version .*--help ";
        QTest::newRow("help") << QStringList{"--help"} << false << false << false << usage << 0;
        QTest::newRow("h") << QStringList{"-h"} << false << false << false << usage << 0;
        // A misspelt option is refused, not ignored: the message names it without its dashes and
        // points to --help, and the exit code is 1.
        QTest::newRow("unknown option") << QStringList{"--tggle"} << false << false << false
                                        << "^Unknown option 'tggle'.*quillon --help" << 1;
    }

    // The help speaks the interface language, as a Vietnamese system's user expects.
    void helpFollowsTheLanguage_data()
    {
        QTest::addColumn<bool>("vietnamese");
        QTest::addColumn<QString>("start");
        // The line break belongs to the expected text, so the whole first line is compared, not
        // just its opening words.
        QTest::newRow("vi") << true << "Cách dùng: quillon [--toggle | --autostart]\n";
        QTest::newRow("en") << false << "Usage: quillon [--toggle | --autostart]\n";
    }

    void helpFollowsTheLanguage()
    {
        QFETCH(bool, vietnamese);
        QFETCH(QString, start);
        Lang::shared().setChoice(vietnamese ? AppLanguage::Vi : AppLanguage::En);
        const CommandLine::Parsed parsed =
            CommandLine::parse(QStringList{"/usr/bin/quillon", "--help"}, "Quillon", "1.4.2");
        // Put back before the checks: a failing QVERIFY2 leaves the slot at once and would leave
        // Vietnamese on for the tests that follow.
        Lang::shared().setChoice(AppLanguage::En);
        QVERIFY2(parsed.output.startsWith(start), qPrintable(parsed.output));
        // Option names stay the same in both languages.
        QVERIFY(parsed.output.contains(QStringLiteral("--toggle ")));
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, runs);
        QFETCH(bool, toggle);
        QFETCH(bool, autostart);
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        // The patterns are English, so the result must not depend on the language in force before.
        Lang::shared().setChoice(AppLanguage::En);
        // The rows list only what the user types; the program's path goes in front, as in a real
        // argument list.
        const CommandLine::Parsed parsed =
            CommandLine::parse(QStringList{"/usr/bin/quillon"} + arguments, "Quillon", "1.4.2");
        QCOMPARE(parsed.options.has_value(), runs);
        // Without options to run with there is nothing to dereference.
        if (runs) {
            QCOMPARE(parsed.options->toggle, toggle);
            QCOMPARE(parsed.options->autostart, autostart);
        }
        QVERIFY2(QRegularExpression(output, QRegularExpression::DotMatchesEverythingOption)
                     .match(parsed.output)
                     .hasMatch(),
                 qPrintable(parsed.output));
        QCOMPARE(parsed.exitCode, exitCode);
    }

    // The popup is 620×440. In the first row the icon covers x 600 to 621, whose middle rounds
    // down to 610; less half the popup's width, 310, that gives 300. The icon ends above y = 24,
    // so the popup starts at the top of the available area.
    void placementUnderTheIcon_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QPoint>("expected");
        // Screen 1280×800 with a 24-pixel panel at the top (available area from y = 24).
        QTest::newRow("centred below the icon") << QRect(600, 1, 22, 22) << QPoint(300, 24);
        // Centring would give 1267 - 310 = 957, but the popup fits no further right than 1280 -
        // 620 = 660.
        QTest::newRow("clamped at the right edge") << QRect(1257, 1, 22, 22) << QPoint(660, 24);
        // Centring would give 12 - 310 = -298, so the left edge holds it at 0.
        QTest::newRow("clamped at the left edge") << QRect(2, 1, 22, 22) << QPoint(0, 24);
        // There is no room under an icon at y = 778, so the popup ends where the icon begins: 778
        // - 440 = 338.
        QTest::newRow("above a bottom panel") << QRect(1000, 778, 22, 22) << QPoint(660, 338);
    }

    void placementUnderTheIcon()
    {
        QFETCH(QRect, anchor);
        QFETCH(QPoint, expected);
        const PopupPlacement::Screen screen{QRect(0, 0, 1280, 800), QRect(0, 24, 1280, 776)};
        const QPoint topLeft =
            PopupPlacement::topLeft(QSize(620, 440), anchor, screen, Qt::LeftToRight);
        QCOMPARE(topLeft, expected);
        // Besides the exact point, the whole popup has to lie in the free area.
        QVERIFY(screen.available.contains(QRect(topLeft, QSize(620, 440))));
    }

    // With no icon position, the popup goes to a corner beside the panel, which is inferred from
    // where the available area falls short of the screen. Along a top or bottom panel the corner
    // is the right one, or the left one in a right-to-left layout.
    void placementBeforeTheTrayIsKnown_data()
    {
        QTest::addColumn<QRect>("available"); // of a 1280×800 screen
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QPoint>("expected");
        const auto ltr = Qt::LeftToRight;
        QTest::newRow("top panel") << QRect(0, 24, 1280, 776) << ltr << QPoint(660, 24);
        QTest::newRow("top panel, right to left")
            << QRect(0, 24, 1280, 776) << Qt::RightToLeft << QPoint(0, 24);
        // The free area ends at 772, so the top edge is 772 - 440 = 332.
        QTest::newRow("bottom panel") << QRect(0, 0, 1280, 772) << ltr << QPoint(660, 332);
        QTest::newRow("bottom panel, right to left")
            << QRect(0, 0, 1280, 772) << Qt::RightToLeft << QPoint(0, 332);
        // Beside a vertical panel the popup takes the lower corner next to it: 800 - 440 = 360.
        // With the panel on the right, x is 1232 - 620 = 612.
        QTest::newRow("left panel") << QRect(48, 0, 1232, 800) << ltr << QPoint(48, 360);
        QTest::newRow("right panel") << QRect(0, 0, 1232, 800) << ltr << QPoint(612, 360);
        // 4 pixels are taken at the top and 40 at the bottom; the larger share marks the panel, so
        // y is 760 - 440 = 320.
        QTest::newRow("a tall bottom panel and a thin top one")
            << QRect(0, 4, 1280, 756) << ltr << QPoint(660, 320);
        // With nothing taken from the screen, the top right corner is the default.
        QTest::newRow("no panel") << QRect(0, 0, 1280, 800) << ltr << QPoint(660, 0);
    }

    void placementBeforeTheTrayIsKnown()
    {
        QFETCH(QRect, available);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QPoint, expected);
        const PopupPlacement::Screen screen{QRect(0, 0, 1280, 800), available};
        const QSize size(620, 440);
        // An empty rectangle stands for an icon whose position is unknown.
        const QPoint topLeft = PopupPlacement::topLeft(size, QRect(), screen, direction);
        QCOMPARE(topLeft, expected);
        QVERIFY(available.contains(QRect(topLeft, size)));
    }

    void screenOfThePopup_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QPoint>("cursor");
        // A screen is recognised by its available area, so left, right and below must match the
        // list in screenOfThePopup().
        QTest::addColumn<QRect>("expected");
        // Two screens side by side: a laptop panel at the top of the left one, a small screen at
        // twice the scale (640 × 400 logical) with a bottom panel on the right; below the left
        // one, a third without a panel.
        const QRect left(0, 24, 1280, 776);
        const QRect right(1280, 0, 640, 376);
        const QRect below(0, 800, 1280, 800);
        // In the rows with an icon the cursor is on a different screen, which shows that the icon
        // takes precedence.
        QTest::newRow("icon on the left screen")
            << QRect(1250, 1, 22, 22) << QPoint(1500, 100) << left;
        // The icon sits at y = 378, inside the panel and below the free area that ends at 376, so
        // it must be matched against the full screen.
        QTest::newRow("icon on the right screen")
            << QRect(1880, 378, 22, 22) << QPoint(10, 10) << right;
        // The icon's corner and middle lie above y = 0, on no screen; only its lowest rows reach
        // the left one, which is still preferred to the cursor's screen.
        QTest::newRow("icon just off every screen")
            << QRect(1250, -15, 22, 22) << QPoint(1500, 100) << left;
        QTest::newRow("icon on the screen without a panel")
            << QRect(600, 1500, 22, 22) << QPoint(1500, 100) << below;
        QTest::newRow("no icon: the cursor's screen, which has a panel")
            << QRect() << QPoint(1500, 100) << right;
        // Without an icon a panel counts for more than the cursor, as the tray is expected on a
        // screen that has one.
        QTest::newRow("no icon, cursor on the screen without a panel: the first with one")
            << QRect() << QPoint(100, 1000) << left;
        QTest::newRow("nowhere: the first screen with a panel")
            << QRect() << QPoint(-50, -50) << left;
    }

    void screenOfThePopup()
    {
        QFETCH(QRect, anchor);
        QFETCH(QPoint, cursor);
        QFETCH(QRect, expected);
        // Each entry is the full screen, then its available area; the third has the two equal,
        // which means no panel.
        const QList<PopupPlacement::Screen> screens{
            {QRect(0, 0, 1280, 800), QRect(0, 24, 1280, 776)},
            {QRect(1280, 0, 640, 400), QRect(1280, 0, 640, 376)},
            {QRect(0, 800, 1280, 800), QRect(0, 800, 1280, 800)}};
        const std::optional<PopupPlacement::Screen> screen =
            PopupPlacement::screenFor(screens, anchor, cursor);
        QVERIFY(screen);
        QCOMPARE(screen->available, expected);
        // With no screens at all the answer is empty, not a made-up screen.
        QVERIFY(!PopupPlacement::screenFor({}, anchor, cursor));
        // No panel anywhere: the cursor's screen.
        const QList<PopupPlacement::Screen> bare{screens.at(2),
                                                 {QRect(0, 0, 800, 600), QRect(0, 0, 800, 600)}};
        // The cursor is on the second entry, so simply falling back to the first would be caught.
        QCOMPARE(PopupPlacement::screenFor(bare, QRect(), QPoint(10, 10))->geometry,
                 QRect(0, 0, 800, 600));
    }

    void smallScreenKeepsThePopupInside()
    {
        // A popup already shrunk to the free area is placed exactly on it, never off its edges.
        const PopupPlacement::Screen screen{QRect(1280, 0, 640, 400), QRect(1280, 0, 640, 376)};
        const QSize size(620, 376);
        // Right above the icon at y = 378 the popup would span 2 to 378, two pixels past the free
        // area, so it has to move up to 0. The empty rectangle repeats the check for an unknown
        // icon.
        for (const QRect &anchor : {QRect(1880, 378, 22, 22), QRect()}) {
            const QPoint topLeft = PopupPlacement::topLeft(size, anchor, screen, Qt::LeftToRight);
            QVERIFY(screen.available.contains(QRect(topLeft, size)));
        }
    }

    // A known icon rectangle wins over the last click; the click at (5, 5) is far from the icon,
    // so mixing them up would show.
    void trayAnchor_data()
    {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<std::optional<QPoint>>("lastClick");
        QTest::addColumn<QRect>("expected");
        const QRect icon(1257, 1, 22, 22);
        QTest::newRow("geometry known") << icon << std::optional<QPoint>(QPoint(5, 5)) << icon;
        QTest::newRow("geometry known, never clicked") << icon << std::optional<QPoint>() << icon;
        // The click becomes a rectangle of one pixel: not empty, so placement can treat it like an
        // icon.
        QTest::newRow("no geometry: where it was clicked")
            << QRect() << std::optional<QPoint>(QPoint(1265, 10)) << QRect(1265, 10, 1, 1);
        // Stays empty, which the placement functions take as an unknown icon.
        QTest::newRow("no geometry, never clicked")
            << QRect() << std::optional<QPoint>() << QRect();
    }

    void trayAnchor()
    {
        QFETCH(QRect, geometry);
        QFETCH(std::optional<QPoint>, lastClick);
        QFETCH(QRect, expected);
        QCOMPARE(PopupPlacement::trayAnchor(geometry, lastClick), expected);
    }

    void chooserOpensAtTheNearestFolderThatExists_data()
    {
        QTest::addColumn<QString>("notesFolder"); // below a scratch folder holding a/ and file
        // Relative to the scratch folder; empty text means the scratch folder itself.
        QTest::addColumn<QString>("expected");
        QTest::newRow("present") << "a"
                                 << "a";
        QTest::newRow("missing") << "a/Ghi chú"
                                 << "a";
        // The search has to climb more than one level.
        QTest::newRow("missing two levels") << "a/b/c"
                                            << "a";
        // An existing file is no place to open a chooser, so the search passes over it to the
        // folder above.
        QTest::newRow("a file on the way") << "file/notes"
                                           << "";
        QTest::newRow("trailing slash") << "a/gone/"
                                        << "a";
    }

    void chooserOpensAtTheNearestFolderThatExists()
    {
        QFETCH(QString, notesFolder);
        QFETCH(QString, expected);
        QTemporaryDir scratch;
        QVERIFY(QDir(scratch.path()).mkdir("a"));
        QFile file(scratch.filePath("file"));
        // Opening for writing creates the file that the "file/notes" row runs into.
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Symbolic links are resolved once, for both the question and the expected answer, so a
        // temporary folder behind a link cannot make them differ.
        const QString root = QDir(scratch.path()).canonicalPath();
        QCOMPARE(FolderChooser::startingPlace(root + '/' + notesFolder),
                 expected.isEmpty() ? root : root + '/' + expected);
    }

    // The folder chooser in the interface language, its columns as wide as their contents.
    void chooserTextsAndColumns_data()
    {
        QTest::addColumn<bool>("vietnamese");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("vi") << true << "Huỷ";
        QTest::newRow("en") << false << "Cancel";
    }

    void chooserTextsAndColumns()
    {
        QFETCH(bool, vietnamese);
        // Set before prepare(), so the dialog gets its texts in the row's language.
        Lang::shared().setChoice(vietnamese ? AppLanguage::Vi : AppLanguage::En);
        QTemporaryDir scratch;
        QFile file(scratch.filePath("a long enough file name.md"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray(123456, 'x')) > 0);
        // Closing writes out buffered data, so the dialog lists the file at its full size.
        file.close();
        QFileDialog dialog;
        FolderChooser::prepare(dialog, scratch.path());
        // Turned off after prepare(), so that the file appears as a row and its columns have
        // contents to measure.
        dialog.setOption(QFileDialog::ShowDirsOnly, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The dialog is already on screen, so the "vi" row also expects it to keep the texts it
        // was shown with.
        Lang::shared().setChoice(AppLanguage::En);

        const QDialogButtonBox *buttons = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QStringList texts;
        // The "&" that marks a shortcut letter is dropped, since it is not part of the visible
        // word.
        for (const QAbstractButton *button : buttons->buttons())
            texts.append(button->text().remove(u'&'));
        QFETCH(QString, cancel);
        QVERIFY2(texts.contains(cancel), qPrintable(texts.join(u'|')));

        // Qt's own dialog gives its detailed list this object name; a native dialog would have no
        // such child.
        auto *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(tree);
        // The file system model loads its entries in the background, so the rows arrive some time
        // after the dialog is shown.
        QTRY_VERIFY(tree->model()->rowCount(tree->rootIndex()) > 0);
        const QHeaderView *header = tree->header();
        // Starts at 1: the name column is left out of the width check.
        for (int column = 1; column < header->count(); ++column) {
            // A hidden section has size 0 and would fail the comparison.
            if (header->isSectionHidden(column))
                continue;
            const QAbstractItemModel *model = tree->model();
            // The header and the rows are measured each in their own font, and the widest text
            // counts. Padding is not included, so this is the least width that can show
            // everything.
            int needed = header->fontMetrics().horizontalAdvance(
                model->headerData(column, Qt::Horizontal).toString());
            for (int row = 0; row < model->rowCount(tree->rootIndex()); ++row)
                needed = qMax(needed,
                              tree->fontMetrics().horizontalAdvance(
                                  model->index(row, column, tree->rootIndex()).data().toString()));
            QVERIFY2(header->sectionSize(column) >= needed,
                     qPrintable(QStringLiteral("column %1: %2 < %3")
                                    .arg(column)
                                    .arg(header->sectionSize(column))
                                    .arg(needed)));
        }
    }
};

// A full QApplication is needed because the chooser test shows widgets. The include after it
// supplies the meta-object code for a Q_OBJECT class declared in a source file.
QUILLON_TEST_MAIN_WITH(QApplication, AppPartsTest)
#include "AppPartsTest.moc"
