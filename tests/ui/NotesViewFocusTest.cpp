// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "ViewFixture.h"

#include "lang/Lang.h"
#include "ui/EditorPane.h"
#include "ui/NoteList.h"
#include "ui/NoteListModel.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QToolButton>

#include <algorithm>

namespace {

// Sends simulated keys to a notes view's search field, list, buttons and editor, then checks which
// widget holds the keyboard, which note the store has selected and what text each place ends up
// with. Every test builds its own ViewFixture from these three texts and waits for an active
// window, as focus cannot be checked without one. The position of a text here is also the number
// in its file name, so the text at 1 is expected in note-1.md; reordering the list breaks the rows
// below. The last test compares edge pixels drawn with and without focus.
const QStringList threeNotes{
    QStringLiteral("# Chào mừng đến Quillon\nBấm Ctrl+Alt+N"),
    QStringLiteral("Mua sữa\nvà bánh mì"),
    QStringLiteral("Đi chợ Bến Thành"),
};

// The colours along the middle of a widget's left edge, as drawn.
QList<QRgb> leftEdge(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    // Taken from the image's height, not the widget's: on a scaled screen the grabbed image has
    // more pixels than the widget has units.
    const int y = image.height() / 2;
    QList<QRgb> pixels;
    // Three pixels deep, so a frame drawn slightly inside the edge is still caught.
    for (int x = 0; x < 3; ++x)
        pixels << image.pixel(x, y);
    return pixels;
}

} // namespace

// Where the keyboard goes from the search field, and that the control holding it shows it.
class NotesViewFocusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }

    void returnGoesOnlyIntoAListedNote_data()
    {
        QTest::addColumn<int>("selectedRow");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("editedRow"); // -1: the keyboard stays in the field

        QTest::newRow("the selected note is listed") << 1 << QString() << 1;
        // Only the text at 2 holds "Thành", which the query has to find without its accent; the
        // selected note 0 drops out of the list.
        QTest::newRow("the search hides the selected note") << 0 << QStringLiteral("Thanh") << 2;
        QTest::newRow("nothing found") << 1 << QStringLiteral("Shopping list") << -1;
    }

    void returnGoesOnlyIntoAListedNote()
    {
        QFETCH(int, selectedRow);
        QFETCH(QString, query);
        QFETCH(int, editedRow);
        ViewFixture f(QStringLiteral("return"), threeNotes);
        QVERIFY(f.showActive());
        const QString selected = f.notePath(QStringLiteral("note-%1.md").arg(selectedRow));
        f.store().setSelectedID(selected);
        QLineEdit *search = f.view().searchField();
        search->setFocus();
        QTest::keyClicks(search, query);
        // The model may take up the query after the keystrokes, so Return waits for it; pressed
        // earlier, it could act on the unfiltered list.
        QTRY_COMPARE(f.view().model()->query(), query);

        QTest::keyClick(search, Qt::Key_Return);
        QPlainTextEdit *editor = f.view().editorPane()->editor();
        if (editedRow < 0) {
            // Typing goes on into the field, never into the note the search hides.
            QVERIFY(search->hasFocus());
            QCOMPARE(f.store().selectedID(), std::optional<QString>(selected));
            // Sent to whichever widget has focus, not to the field by name: had Return moved the
            // keyboard, the letters would land there and the comparisons below would fail.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" milk"));
            QCOMPARE(search->text(), query + QStringLiteral(" milk"));
            QCOMPARE(editor->toPlainText(), threeNotes.at(selectedRow));
            return;
        }
        const QString edited = f.notePath(QStringLiteral("note-%1.md").arg(editedRow));
        QVERIFY(editor->hasFocus());
        QCOMPARE(f.store().selectedID(), std::optional<QString>(edited));
        // The store's selection and the note on show in the editor are separate states, and both
        // must have moved to the edited note.
        QCOMPARE(f.view().editorPane()->shownID(), edited);
        QVERIFY(f.view().listShowsSelection());
        QTest::keyClicks(editor, QStringLiteral("milk "));
        QVERIFY(editor->toPlainText().contains(QStringLiteral("milk ")));
        // The note the search hid is left as it was.
        if (edited != selected)
            QCOMPARE(f.store().note(selected)->text, threeNotes.at(selectedRow));
    }

    void returnOnARowGoesIntoItsText()
    {
        ViewFixture f(QStringLiteral("row-return"), threeNotes);
        QVERIFY(f.showActive());
        QListView *list = f.view().list();
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        f.store().setSelectedID(f.notePath(QStringLiteral("note-1.md")));
        QTest::keyClick(list, Qt::Key_Return);
        QPlainTextEdit *editor = f.view().editorPane()->editor();
        // Checked without waiting, so the focus has to move while the key press is being handled.
        QVERIFY(editor->hasFocus());
        QCOMPARE(f.view().editorPane()->shownID(), f.notePath(QStringLiteral("note-1.md")));
        // Nothing selected: Return stays with the list.
        list->setFocus();
        f.store().setSelectedID(std::nullopt);
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(list->hasFocus());
    }

    void textTypedWhereNoTextGoesStartsASearch_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("note list") << QStringLiteral("list");
        QTest::newRow("new-note button") << QStringLiteral("new note");
        QTest::newRow("reveal button") << QStringLiteral("reveal");
    }

    void textTypedWhereNoTextGoesStartsASearch()
    {
        QFETCH(QString, control);
        ViewFixture f(QStringLiteral("aside"), threeNotes);
        QVERIFY(f.showActive());
        QLineEdit *search = f.view().searchField();
        search->setFocus();
        // Leaves an older query in the field, to see what becomes of it when typing starts
        // elsewhere.
        QTest::keyClicks(search, QStringLiteral("a"));
        const QString selected = f.notePath(QStringLiteral("note-0.md"));
        f.store().setSelectedID(selected);
        QWidget *widget = control == QStringLiteral("list") ? f.view().list()
                          : control == QStringLiteral("reveal")
                              ? static_cast<QWidget *>(f.view().editorPane()->revealButton())
                              : static_cast<QWidget *>(f.view().newNoteButton());
        widget->setFocus();
        QTRY_VERIFY(widget->hasFocus());
        // "Đi chợ" would move the list's selection to the third note by type-ahead.
        for (const QChar c : QStringLiteral("Di cho")) // each key to where the keyboard is
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        // The old "a" is replaced: the result is "Di cho", not "aDi cho". The first letter must
        // survive the move of focus too, and the space must reach the field, since on a focused
        // button it would be a click.
        QCOMPARE(search->text(), QStringLiteral("Di cho"));
        QVERIFY(search->hasFocus());
        QCOMPARE(f.store().selectedID(), std::optional<QString>(selected));
        QCOMPARE(f.view().editorPane()->editor()->toPlainText(), threeNotes.at(0));
    }

    void focusedControlShowsAFrame_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("search field") << QStringLiteral("search");
        QTest::newRow("note list") << QStringLiteral("list");
    }

    void focusedControlShowsAFrame()
    {
        QFETCH(QString, control);
        ViewFixture f(QStringLiteral("frame"), threeNotes);
        QVERIFY(f.showActive());
        // The casts are needed because pointers to two different widget classes have no common
        // type in a conditional expression.
        QWidget *widget = control == QStringLiteral("list")
                              ? static_cast<QWidget *>(f.view().list())
                              : static_cast<QWidget *>(f.view().searchField());
        // Parks the keyboard in the editor, so that the first picture shows the control without
        // focus.
        f.view().editorPane()->editor()->setFocus();
        QTRY_VERIFY(!widget->hasFocus());
        const QList<QRgb> unfocused = leftEdge(widget);
        widget->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(widget->hasFocus());
        const QList<QRgb> focused = leftEdge(widget);
        QVERIFY2(focused != unfocused, "the edge looks the same with and without the keyboard");
        // The frame is drawn in the highlight colour, or a shade of it.
        const QColor highlight = widget->palette().color(QPalette::Active, QPalette::Highlight);
        // Hue within 25 degrees, so a highlight of hue 210 accepts 186 to 234. The saturation
        // limit rules out greys, which have no hue to compare.
        const auto nearHighlight = [&highlight](QRgb pixel) {
            const QColor c(pixel);
            return qAbs(c.hue() - highlight.hue()) < 25 && c.saturation() > 60;
        };
        QVERIFY(std::any_of(focused.cbegin(), focused.cend(), nearHighlight));
        // Without this, a control whose edge has the highlight colour all the time would pass the
        // check above.
        QVERIFY(std::none_of(unfocused.cbegin(), unfocused.cend(), nearHighlight));
    }
};

// Widgets need a full QApplication; a QGuiApplication is not enough to create them.
QUILLON_TEST_MAIN_WITH(QApplication, NotesViewFocusTest)
#include "NotesViewFocusTest.moc"
