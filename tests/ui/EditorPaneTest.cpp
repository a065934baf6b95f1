// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "ViewFixture.h"

#include "lang/Lang.h"
#include "store/NoteFiles.h"
#include "ui/EditorPane.h"
#include "ui/NoteListModel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>
#include <QToolButton>

namespace {

const QStringList twoNotes{QStringLiteral("Việc cần làm\nmua sữa"), QStringLiteral("Ý tưởng")};

} // namespace

class EditorPaneTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }

    void typingReachesTheFileAndTheRow()
    {
        ViewFixture f(QStringLiteral("typing"), twoNotes);
        QVERIFY(f.showActive());
        QPlainTextEdit *editor = f.view().editorPane()->editor();
        const QString path = f.notePath(QStringLiteral("note-0.md"));
        QCOMPARE(f.view().editorPane()->shownID(), path);
        QSignalSpy resets(f.view().model(), &QAbstractItemModel::modelReset);
        QSignalSpy rowChanges(f.view().model(), &QAbstractItemModel::dataChanged);

        editor->setFocus();
        editor->moveCursor(QTextCursor::Start);
        typeText(editor, QStringLiteral("Gấp: "));
        QTest::keyClicks(editor, "ok ");

        const QString expected = QStringLiteral("Gấp: ok ") + twoNotes.at(0);
        QCOMPARE(f.store().notes().first().text, expected); // at once, in memory
        QCOMPARE(f.view().model()->index(0).data(NoteListModel::TitleRole).toString(),
                 QStringLiteral("Gấp: ok Việc cần làm"));
        QCOMPARE(f.view().editorPane()->wordCountLabel()->text(), QStringLiteral("7 từ"));
        // In place: one row updated per keystroke, the list never rebuilt.
        QCOMPARE(resets.size(), 0);
        QVERIFY(rowChanges.size() >= 4);
        for (const QList<QVariant> &change : rowChanges) {
            QCOMPARE(change.at(0).toModelIndex().row(), 0);
            QCOMPARE(change.at(1).toModelIndex().row(), 0);
        }
        // Written by the store after its save delay.
        QTRY_COMPARE(ViewFixture::readFile(path), expected);
    }

    void typingKeepsCursorSelectionAndUndo()
    {
        ViewFixture f(QStringLiteral("cursor"), twoNotes);
        QVERIFY(f.showActive());
        QPlainTextEdit *editor = f.view().editorPane()->editor();
        editor->setFocus();
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(4); // inside "Việc"
        editor->setTextCursor(cursor);
        QTest::keyClicks(editor, "xy");
        QCOMPARE(editor->textCursor().position(), 6);
        QCOMPARE(editor->toPlainText(), QStringLiteral("Việcxy cần làm\nmua sữa"));

        cursor = editor->textCursor();
        cursor.setPosition(0);
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("Việc"));

        QVERIFY(editor->document()->isUndoAvailable());
        editor->undo();
        QCOMPARE(editor->toPlainText(), twoNotes.at(0));
        // The undo is an edit like any other: it reaches the store.
        QCOMPARE(f.store().notes().first().text, twoNotes.at(0));
    }

    void changeElsewhereReloadsTheEditor()
    {
        ViewFixture f(QStringLiteral("external"), twoNotes);
        QVERIFY(f.showActive());
        const QString path = f.notePath(QStringLiteral("note-0.md"));
        ViewFixture::writeFile(path, "Sửa bằng trình khác");
        f.store().reload();
        QCOMPARE(f.view().editorPane()->shownID(), path);
        QCOMPARE(f.view().editorPane()->editor()->toPlainText(),
                 QStringLiteral("Sửa bằng trình khác"));
        QCOMPARE(f.view().editorPane()->wordCountLabel()->text(), QStringLiteral("4 từ"));
        // Loading the text was not an edit: nothing is waiting to be saved.
        QCOMPARE(f.store().pendingCount(), 0);
    }

    // The shown note read again after another program changed it: the cursor stays where it
    // was as far as the new text reaches, and the editor does not save what it just loaded.
    void changeElsewhereKeepsTheCursor_data()
    {
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("changed");
        QTest::addColumn<int>("expected");
        QTest::newRow("inside the new text") << 4 << QStringLiteral("Việc đã làm xong") << 4;
        QTest::newRow("past the new end") << 18 << QStringLiteral("Việc") << 4;
        QTest::newRow("near the end, text grown")
            << 18 << QStringLiteral("Việc cần làm\nmua sữa, trứng") << 18;
        QTest::newRow("at the start") << 0 << QStringLiteral("Khác") << 0;
    }

    void changeElsewhereKeepsTheCursor()
    {
        QFETCH(int, cursor);
        QFETCH(QString, changed);
        ViewFixture f(QStringLiteral("external-cursor"), twoNotes);
        QVERIFY(f.showActive());
        QPlainTextEdit *editor = f.view().editorPane()->editor();
        QTextCursor at = editor->textCursor();
        at.setPosition(cursor);
        editor->setTextCursor(at);
        const quint64 writes = NoteFiles::writeCount();

        ViewFixture::writeFile(f.notePath(QStringLiteral("note-0.md")), changed.toUtf8());
        f.store().reload();
        QCOMPARE(editor->toPlainText(), changed);
        QTEST(editor->textCursor().position(), "expected");
        QCOMPARE(f.store().pendingCount(), 0);
        QCOMPARE(NoteFiles::writeCount(), writes);
    }

    void selectingAnotherNoteStartsAFreshDocument()
    {
        ViewFixture f(QStringLiteral("switch"), twoNotes);
        QVERIFY(f.showActive());
        QPlainTextEdit *editor = f.view().editorPane()->editor();
        QTest::keyClicks(editor, "abc");
        f.store().setSelectedID(f.notePath(QStringLiteral("note-1.md")));
        QCOMPARE(editor->toPlainText(), twoNotes.at(1));
        QVERIFY(!editor->document()->isUndoAvailable()); // no undoing into the other note
        QCOMPARE(f.store().notes().at(1).text, twoNotes.at(1));
    }

    // Typing one letter must change only that letter: the rest of the text reaches the file as
    // it was, whatever characters the editor's document keeps apart.
    void typingKeepsTheRestOfTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no-break spaces") << QStringLiteral("Giá\u00A0100\u00A0€");
        QTest::newRow("line separator") << QStringLiteral("dòng một\u2028dòng hai");
        QTest::newRow("CR LF line breaks") << QStringLiteral("một\r\nhai\r\n\r\nba");
        QTest::newRow("plain") << QStringLiteral("một\nhai");
    }

    void typingKeepsTheRestOfTheText()
    {
        QFETCH(QString, text);
        ViewFixture f(QStringLiteral("fidelity"), {text});
        QVERIFY(f.showActive());
        QPlainTextEdit *editor = f.view().editorPane()->editor();
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, "y");
        f.store().flush();
        QCOMPARE(ViewFixture::readFile(f.notePath(QStringLiteral("note-0.md"))), text + u'y');
        // The store's notice of that edit did not reset the document.
        QVERIFY(editor->document()->isUndoAvailable());
    }

    // Every kind of line break the document turns into a block separator, typed next to at the
    // start, in the middle and at the end: the file gets the typed letter and nothing else.
    void typingKeepsEveryLineBreak_data()
    {
        QTest::addColumn<QString>("marked"); // the note's text, '|' where the letter is typed
        const QList<std::pair<const char *, QString>> breaks{
            {"LF", QStringLiteral("\n")},         {"lone CR", QStringLiteral("\r")},
            {"CR LF", QStringLiteral("\r\n")},    {"CR CR LF", QStringLiteral("\r\r\n")},
            {"U+2029", QStringLiteral("\u2029")}, {"U+FDD0", QStringLiteral("\uFDD0")},
            {"U+FDD1", QStringLiteral("\uFDD1")}, {"U+2028", QStringLiteral("\u2028")},
        };
        for (const auto &[name, brk] : breaks) {
            const QString text = QStringLiteral("một") + brk + QStringLiteral("hai") + brk + brk +
                                 QStringLiteral("ba");
            QTest::addRow("%s, start", name) << u'|' + text;
            QTest::addRow("%s, middle", name) << QStringLiteral("một") + brk +
                                                     QStringLiteral("h|ai") + brk + brk +
                                                     QStringLiteral("ba");
            QTest::addRow("%s, end", name) << text + u'|';
            QTest::addRow("%s, after a break", name) << QStringLiteral("một") + brk +
                                                            QStringLiteral("hai") + brk + u'|' +
                                                            brk + QStringLiteral("ba");
        }
        QTest::newRow("mixed CR LF and LF, middle") << QStringLiteral("a\r\nb\nc|\r\nd\n");
        QTest::newRow("mixed CR LF and LF, start") << QStringLiteral("|a\nb\r\nc\r\rd");
        QTest::newRow("everything, end")
            << QStringLiteral("a\rb\r\nc\nd\r\r\ne\u2029f\uFDD0g\uFDD1h\u2028i\u00A0j|");
    }

    void typingKeepsEveryLineBreak()
    {
        QFETCH(QString, marked);
        const qsizetype at = marked.indexOf(u'|');
        QString text = marked;
        text.remove(at, 1);
        QString expected = text;
        expected.insert(at, u'y');

        ViewFixture f(QStringLiteral("breaks"), {text});
        QVERIFY(f.showActive());
        QPlainTextEdit *editor = f.view().editorPane()->editor();
        // Where '|' stands in the document: what the text before it becomes there.
        QTextDocument before;
        before.setPlainText(text.left(at));
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(before.characterCount() - 1);
        editor->setTextCursor(cursor);
        editor->setFocus();
        QTest::keyClicks(editor, "y");
        QCOMPARE(f.store().notes().first().text, expected);
        f.store().flush();
        QCOMPARE(ViewFixture::readFile(f.notePath(QStringLiteral("note-0.md"))), expected);
        // And back: undo gives the note exactly as it was.
        editor->undo();
        QCOMPARE(f.store().notes().first().text, text);
    }

    // A conflict found while the user types moves the editor to the copy holding their text:
    // the next keystrokes land where the cursor was, not at the start of the copy.
    void typingGoesOnInTheConflictCopy()
    {
        ViewFixture f(QStringLiteral("conflict"), {QStringLiteral("hello")});
        QVERIFY(f.showActive());
        QPlainTextEdit *editor = f.view().editorPane()->editor();
        const QString path = f.notePath(QStringLiteral("note-0.md"));
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, " world");
        ViewFixture::writeFile(path, "changed elsewhere");
        f.store().flush();
        QVERIFY(f.view().editorPane()->shownID() != path);
        QTest::keyClicks(editor, "!!");
        QCOMPARE(editor->toPlainText(), QStringLiteral("hello world!!"));
        QCOMPARE(f.store().notes().first().text, QStringLiteral("hello world!!"));
        QCOMPARE(ViewFixture::readFile(path), QStringLiteral("changed elsewhere"));
    }

    // Two notes with the same text (two empty ones): undo in the second never brings back
    // what was typed, or deleted, in the first.
    void undoStaysInItsNote()
    {
        ViewFixture f(QStringLiteral("undo"), {QString(), QStringLiteral("khác")});
        QVERIFY(f.showActive());
        QPlainTextEdit *editor = f.view().editorPane()->editor();
        const QString first = f.notePath(QStringLiteral("note-0.md"));
        editor->setFocus();
        QTest::keyClicks(editor, "abc");
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(f.store().note(first)->text, QString());

        QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier); // a new, empty note
        const QString created = f.store().notes().first().path;
        QVERIFY(created != first);
        QCOMPARE(f.view().editorPane()->shownID(), created);
        QVERIFY(!editor->document()->isUndoAvailable());
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->toPlainText(), QString());
        QCOMPARE(f.store().note(created)->text, QString());

        // Back to the first note by the store: a fresh history there too.
        f.store().setSelectedID(first);
        QVERIFY(!editor->document()->isUndoAvailable());
    }

    // After the new-note button, Ctrl+N (from the search field too) or the placeholder's button,
    // typing goes into the new note.
    void newNoteTakesTheCursor_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << "button";
        QTest::newRow("ctrl+N in the search field") << "search";
        QTest::newRow("ctrl+N in the list") << "list";
        QTest::newRow("placeholder button") << "placeholder";
    }

    void newNoteTakesTheCursor()
    {
        QFETCH(QString, how);
        ViewFixture f(QStringLiteral("new-focus"), twoNotes);
        QVERIFY(f.showActive());
        NotesView &view = f.view();
        if (how == QLatin1String("button")) {
            QTest::mouseClick(view.newNoteButton(), Qt::LeftButton);
        } else if (how == QLatin1String("placeholder")) {
            f.store().setSelectedID(std::nullopt);
            view.searchField()->setFocus();
            QTest::mouseClick(view.editorPane()->createButton(), Qt::LeftButton);
        } else {
            QWidget *from = how == QLatin1String("search")
                                ? static_cast<QWidget *>(view.searchField())
                                : view.list();
            from->setFocus();
            QTRY_VERIFY(from->hasFocus());
            QTest::keyClick(from, Qt::Key_N, Qt::ControlModifier);
        }
        QCOMPARE(f.store().notes().size(), 3);
        const QString created = f.store().notes().first().path;
        QCOMPARE(view.editorPane()->shownID(), created);
        QTRY_VERIFY(view.editorPane()->editor()->hasFocus());
        typeText(QApplication::focusWidget(), QStringLiteral("Ý mới"));
        QCOMPARE(f.store().note(created)->text, QStringLiteral("Ý mới"));
    }

    void wordCountWording_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("label");
        QTest::newRow("vi none") << "" << AppLanguage::Vi << "0 từ";
        QTest::newRow("vi one") << "một" << AppLanguage::Vi << "1 từ";
        QTest::newRow("en none") << " \n\t" << AppLanguage::En << "0 words";
        QTest::newRow("en one") << "one" << AppLanguage::En << "1 word";
        QTest::newRow("en two") << QStringLiteral("one\u2028two") << AppLanguage::En << "2 words";
    }

    void wordCountWording()
    {
        QFETCH(QString, text);
        QFETCH(AppLanguage, language);
        QFETCH(QString, label);
        ViewFixture f(QStringLiteral("words"), {text});
        Lang::shared().setChoice(language);
        QCOMPARE(f.view().editorPane()->wordCountLabel()->text(), label);
        Lang::shared().setChoice(AppLanguage::Vi);
    }
};

QUILLON_TEST_MAIN_WITH(QApplication, EditorPaneTest)
#include "EditorPaneTest.moc"
