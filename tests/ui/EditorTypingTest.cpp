// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "ViewFixture.h"

#include "lang/Lang.h"
#include "ui/EditorPane.h"
#include "ui/NoteListModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>

namespace {

const QStringList notes{QStringLiteral("Tiêu đề\nxem trước\ndòng ba\ndòng bốn"),
                        QStringLiteral("Ghi chú khác")};

} // namespace

// The editor keeps what is typed and the store takes it over only when it needs it: every
// reader of the store, and every way the text leaves the app, sees the latest keystroke before
// the save timer has fired.
class EditorTypingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }

    void readersSeeTheLatestKeystroke_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<int>("line"); // where the letters are typed, at the line's end
        for (const char *reader : {"note", "notes", "search", "search field", "list row", "flush",
                                   "quit", "other note and back", "view closed"}) {
            QTest::addRow("%s, title line", reader) << QString::fromLatin1(reader) << 0;
            QTest::addRow("%s, preview line", reader) << QString::fromLatin1(reader) << 1;
            QTest::addRow("%s, body", reader) << QString::fromLatin1(reader) << 3;
        }
    }

    void readersSeeTheLatestKeystroke()
    {
        QFETCH(QString, reader);
        QFETCH(int, line);
        ViewFixture f(QStringLiteral("readers"), notes);
        QVERIFY(f.showActive());
        const QString path = f.notePath(QStringLiteral("note-0.md"));
        const QString other = f.notePath(QStringLiteral("note-1.md"));
        QCOMPARE(f.view().editorPane()->shownID(), path);
        QPlainTextEdit *editor = f.view().editorPane()->editor();
        editor->setFocus();
        QTextCursor cursor(editor->document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::EndOfBlock);
        editor->setTextCursor(cursor);
        typeText(editor, QStringLiteral("ừ"));
        QTest::keyClicks(editor, "zq");

        QStringList lines = notes.at(0).split(u'\n');
        lines[line] += QStringLiteral("ừzq");
        const QString expected = lines.join(u'\n');
        // The save timer has not fired yet: the file still holds the old text.
        QCOMPARE(f.store().pendingCount(), 1);
        QCOMPARE(ViewFixture::readFile(path), notes.at(0));

        if (reader == QLatin1String("note")) {
            QCOMPARE(f.store().note(path)->text, expected);
        } else if (reader == QLatin1String("notes")) {
            QCOMPARE(f.store().notes().at(f.store().indexOf(path)).text, expected);
        } else if (reader == QLatin1String("search")) {
            QCOMPARE(f.store().filteredRows(QStringLiteral("uzq")),
                     QList<int>{f.store().indexOf(path)});
        } else if (reader == QLatin1String("search field")) {
            f.view().searchField()->setText(QStringLiteral("ỪZQ"));
            QCOMPARE(f.rowTitles().size(), 1);
            QCOMPARE(f.view().model()->index(0).data(NoteListModel::IdRole).toString(), path);
        } else if (reader == QLatin1String("list row")) {
            const QModelIndex row = f.view().model()->index(f.store().indexOf(path));
            QCOMPARE(row.data(NoteListModel::TitleRole).toString(), lines.at(0));
            QCOMPARE(row.data(NoteListModel::PreviewRole).toString(), lines.at(1));
            return; // the row is read without taking the text over; the others check the text
        } else if (reader == QLatin1String("flush")) {
            f.store().flush();
        } else if (reader == QLatin1String("quit")) {
            QVERIFY(f.store().keepUnsavedText());
        } else if (reader == QLatin1String("other note and back")) {
            f.store().setSelectedID(other);
            QCOMPARE(f.view().editorPane()->shownID(), other);
            QCOMPARE(editor->toPlainText(), notes.at(1));
            f.store().setSelectedID(path);
            QCOMPARE(editor->toPlainText(), expected);
            QCOMPARE(f.store().note(path)->text, expected);
        } else if (reader == QLatin1String("view closed")) {
            f.closeView();
            QCOMPARE(f.store().note(path)->text, expected);
        }
        QTRY_COMPARE(ViewFixture::readFile(path), expected);
        QCOMPARE(f.store().note(other)->text, notes.at(1));
    }

    // With a query in the search field, each keystroke brings the note into the list or takes
    // it out by the key the editor keeps, without the store taking the text over and folding
    // it again; the rows are those a full search gives afterwards.
    void typingUnderAQueryPlacesTheNote_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("line"); // typed at the line's end
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("erased"); // Backspaces after typing
        QTest::addColumn<bool>("shown");
        QTest::newRow("typed into the results") << "UZQ" << 0 << "ừzq" << 0 << true;
        QTest::newRow("typed in at a line's end") << "ba x" << 2 << " x" << 0 << true;
        QTest::newRow("erased out of them") << "dong bon" << 3 << "" << 1 << false;
        QTest::newRow("typed in, erased out") << "đzq" << 1 << "dzq" << 2 << false;
        QTest::newRow("still holding it") << "tieu" << 3 << "zz" << 1 << true;
    }
    void typingUnderAQueryPlacesTheNote()
    {
        QFETCH(QString, query);
        QFETCH(int, line);
        QFETCH(QString, typed);
        QFETCH(int, erased);
        QFETCH(bool, shown);
        ViewFixture f(QStringLiteral("query"), notes);
        QVERIFY(f.showActive());
        const QString path = f.notePath(QStringLiteral("note-0.md"));
        f.view().searchField()->setText(query);
        QPlainTextEdit *editor = f.view().editorPane()->editor();
        editor->setFocus();
        QTextCursor cursor(editor->document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::EndOfBlock);
        editor->setTextCursor(cursor);
        const qsizetype compared = f.store().searchIndex().notesCompared();
        typeText(editor, typed);
        for (int i = 0; i < erased; ++i)
            QTest::keyClick(editor, Qt::Key_Backspace);
        QCOMPARE(f.store().pendingCount(), 1);
        QCOMPARE(f.store().searchIndex().notesCompared(), compared);
        QStringList ids;
        for (int row = 0; row < f.view().model()->rowCount(); ++row)
            ids << f.view().model()->index(row).data(NoteListModel::IdRole).toString();
        QCOMPARE(ids.contains(path), shown);
        QStringList searched;
        for (const int at : f.store().filteredRows(query))
            searched << f.store().notes().at(at).path;
        QCOMPARE(ids, searched);
    }

    // Keys typed after the save took the text are saved by the next save, and a change of
    // format alone (no text) schedules nothing.
    void typingAfterASaveIsSavedAgain()
    {
        ViewFixture f(QStringLiteral("again"), notes);
        QVERIFY(f.showActive());
        const QString path = f.notePath(QStringLiteral("note-0.md"));
        QPlainTextEdit *editor = f.view().editorPane()->editor();
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, "a");
        f.store().flush();
        QCOMPARE(ViewFixture::readFile(path), notes.at(0) + QStringLiteral("a"));
        QTest::keyClicks(editor, "b");
        QCOMPARE(f.store().pendingCount(), 1);
        QTRY_COMPARE(ViewFixture::readFile(path), notes.at(0) + QStringLiteral("ab"));
        QTRY_COMPARE(f.store().pendingCount(), 0);

        QTextCursor cursor = editor->textCursor();
        cursor.select(QTextCursor::Document);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.mergeCharFormat(bold);
        QCOMPARE(f.store().pendingCount(), 0);
        QVERIFY(!f.store().hasUnsavedText());
    }
};

QUILLON_TEST_MAIN_WITH(QApplication, EditorTypingTest)
#include "EditorTypingTest.moc"
