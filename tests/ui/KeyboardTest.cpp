// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "ViewFixture.h"

#include "lang/Lang.h"
#include "ui/EditorPane.h"
#include "ui/LanguageMenu.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

// Checks what single keys do in the notes view: each table row names a starting control, a key
// with modifiers, the control that must end up with the focus, and a side effect. One test body
// builds a fresh view for each row, focuses the start, sends the key, then looks at the focus, the
// delete question and the first note's text, so a row also fails on an effect it doesn't name. The
// control and effect names are plain strings that the rows and the body must spell alike.
const QStringList notes{
    QStringLiteral("# Chào mừng đến Quillon\nBấm Ctrl+Alt+N"),
    QStringLiteral("Mua sữa\nvà bánh mì"),
    QStringLiteral("Đi chợ Bến Thành"),
};

} // namespace

// The notes view without a mouse.
class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    // The delete question is compared in Vietnamese, so the language is fixed before the first
    // view is built.
    void initTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }

    // Everything without a mouse: from a control, a key, and where the focus lands with what
    // else happened.
    void keyboard_data()
    {
        QTest::addColumn<QString>("from");
        // Key and modifiers travel as int, since a value streamed into a row must have exactly its
        // column's type; keyboard() casts them back.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("effect");
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        QTest::newRow("Ctrl+F in the editor") << "editor" << int(Qt::Key_F) << ctrl << "search"
                                              << "search selected";
        QTest::newRow("Ctrl+F in the list") << "list" << int(Qt::Key_F) << ctrl << "search"
                                            << "search selected";
        QTest::newRow("Ctrl+F on a footer button") << "delete" << int(Qt::Key_F) << ctrl << "search"
                                                   << "search selected";
        QTest::newRow("Delete in the list") << "list" << int(Qt::Key_Delete) << none << ""
                                            << "confirmation";
        // The editor keeps Tab as text, so the rows below need Ctrl with it to leave the editor.
        QTest::newRow("Tab in the editor") << "editor" << int(Qt::Key_Tab) << none << "editor"
                                           << "tab typed";
        QTest::newRow("Ctrl+Tab in the editor") << "editor" << int(Qt::Key_Tab) << ctrl << "reveal"
                                                << "";
        QTest::newRow("Ctrl+Shift+Tab in the editor")
            << "editor" << int(Qt::Key_Tab) << ctrlShift << "list"
            << "";
        // Qt usually reports Shift+Tab as Key_Backtab, but the plain Key_Tab with Shift can arrive
        // too; both have to lead back to the list.
        QTest::newRow("Ctrl+Shift+Backtab in the editor")
            << "editor" << int(Qt::Key_Backtab) << ctrlShift << "list"
            << "";
        // This row and the next three walk one chain: reveal, delete, language, new note, search.
        QTest::newRow("Tab on reveal") << "reveal" << int(Qt::Key_Tab) << none << "delete"
                                       << "";
        QTest::newRow("Tab on delete") << "delete" << int(Qt::Key_Tab) << none << "language"
                                       << "";
        QTest::newRow("Tab on language") << "language" << int(Qt::Key_Tab) << none << "new note"
                                         << "";
        QTest::newRow("Tab on new note") << "new note" << int(Qt::Key_Tab) << none << "search"
                                         << "";
        QTest::newRow("Shift+Tab on reveal")
            << "reveal" << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "editor"
            << "";
        QTest::newRow("Space on delete") << "delete" << int(Qt::Key_Space) << none << ""
                                         << "confirmation";
    }

    void keyboard()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, to);
        QFETCH(QString, effect);
        ViewFixture f(QStringLiteral("keyboard"), notes);
        QVERIFY(f.showActive());
        NotesView &view = f.view();
        EditorPane *pane = view.editorPane();
        // A name missing here gives a null widget, so every "from" and "to" in the rows needs an
        // entry.
        const QHash<QString, QWidget *> widgets{
            {"search", view.searchField()},     {"list", view.list()},
            {"editor", pane->editor()},         {"reveal", pane->revealButton()},
            {"delete", pane->deleteButton()},   {"language", view.languageMenu()},
            {"new note", view.newNoteButton()},
        };
        // Gives Ctrl+F something to select, and clears the selection first so that a selected "a"
        // can come from the key alone.
        view.searchField()->setText(QStringLiteral("a"));
        view.searchField()->deselect();
        QWidget *start = widgets.value(from);
        start->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), start);

        QTest::keyClick(start, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        // An empty "to" leaves the focus unchecked, as in the two rows that open the question.
        if (!to.isEmpty())
            QTRY_COMPARE(QApplication::focusWidget(), widgets.value(to));
        if (effect == QLatin1String("search selected"))
            QCOMPARE(view.searchField()->selectedText(), QStringLiteral("a"));
        // Compared in both directions: the question must be open in the confirmation rows and
        // absent in the others.
        QCOMPARE(bool(pane->deleteConfirmation()), effect == QLatin1String("confirmation"));
        if (pane->deleteConfirmation()) {
            QCOMPARE(pane->deleteConfirmation()->text(),
                     QStringLiteral("Xoá ghi chú “Chào mừng đến Quillon”?"));
            // Once cancelled, the note must still be there, which the text check below proves.
            pane->cancelConfirmation();
        }
        // The typed tab lands before the "#", as the cursor starts at position 0.
        const QString text = f.store().notes().first().text;
        QCOMPARE(text, effect == QLatin1String("tab typed") ? u'\t' + notes.at(0) : notes.at(0));
    }
};

QUILLON_TEST_MAIN_WITH(QApplication, KeyboardTest)
#include "KeyboardTest.moc"
