// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "desktop/MenuText.h"

#include <QApplication>
#include <QMenu>

// Checks how MenuText escapes a title so that a menu shows it literally instead of reading a
// character as a mnemonic marker. The data-driven test compares the exact output for both drawers,
// Widgets and DBusMenu; the other lets a real QMenu resolve the escaped text back to the title.
class MenuTextTest : public QObject {
    Q_OBJECT

private slots:
    void menuTextShowsAsWritten_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("widgets");
        QTest::addColumn<QString>("dbusMenu");
        QTest::newRow("plain") << "Mở Quillon"
                               << "Mở Quillon"
                               << "Mở Quillon";
        QTest::newRow("ampersand") << "Notes & ideas"
                                   << "Notes && ideas"
                                   << "Notes && ideas";
        // Where the drawers differ on ampersands: Widgets doubles each one, DBusMenu only the
        // first.
        QTest::newRow("two ampersands") << "A & B & C"
                                        << "A && B && C"
                                        << "A && B & C";
        // An underscore marks the mnemonic in DBusMenu labels, so it is doubled there, while
        // widgets show it as it is.
        QTest::newRow("underscore") << "my_notes"
                                    << "my_notes"
                                    << "my__notes";
        QTest::newRow("both") << "a_b & c"
                              << "a_b && c"
                              << "a__b && c";
        QTest::newRow("ampersand at the end") << "R&"
                                              << "R&&"
                                              << "R&&";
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
        // The action's text becomes "R&&D_notes && more".
        QAction *action = menu.addAction(
            MenuText::escaped(QStringLiteral("R&D_notes & more"), MenuText::drawerOf(&menu)));
        QCOMPARE(MenuText::drawerOf(&menu), MenuText::Drawer::Widgets);
        // With no icon text set, QAction derives it from the text, dropping mnemonic markers and
        // turning && into &.
        QCOMPARE(action->iconText(), QStringLiteral("R&D_notes & more"));
    }
};

// QMenu is a widget, so a QApplication is needed.
QUILLON_TEST_MAIN_WITH(QApplication, MenuTextTest)
#include "MenuTextTest.moc"
