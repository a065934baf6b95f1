// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "ViewFixture.h"

#include "lang/Lang.h"
#include "ui/EditorPane.h"
#include "ui/SearchField.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

// What the editor does when another program changes or removes the note it shows.
class OutsideChangeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }

    // The change is shown live: the cursor (and a selection) keeps its place in the text that
    // did not change, and the next key lands there, never inside the other program's words.
    void cursorFollowsTheChange_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("expectedAnchor");
        QTest::addColumn<int>("expectedPosition");
        QTest::addColumn<QString>("typed"); // the file after an X typed there

        QTest::newRow("words put before the cursor")
            << "một hai ba" << 7 << 7 << "không một hai ba" << 13 << 13 << "không một haiX ba";
        QTest::newRow("words taken away before the cursor")
            << "một hai ba" << 7 << 7 << "hai ba" << 3 << 3 << "haiX ba";
        QTest::newRow("a change after the cursor")
            << "một hai ba" << 3 << 3 << "một hai ba bốn" << 3 << 3 << "mộtX hai ba bốn";
        QTest::newRow("at the end, words added at the end")
            << "một hai" << 7 << 7 << "một hai ba" << 10 << 10 << "một hai baX";
        QTest::newRow("at the start, words put before everything")
            << "hai" << 0 << 0 << "một hai" << 0 << 0 << "Xmột hai";
        QTest::newRow("inside words another program replaced")
            << "một hai ba" << 5 << 5 << "một bốn ba" << 7 << 7 << "một bốnX ba";
        QTest::newRow("a selection, words put before it")
            << "một hai ba" << 4 << 7 << "không một hai ba" << 10 << 13 << "không một X ba";
        QTest::newRow("a line put above, CR LF breaks")
            << "một\r\nhai" << 4 << 4 << "không\r\nmột\r\nhai" << 10 << 10
            << "không\r\nmột\r\nXhai";
        QTest::newRow("everything replaced, cursor in the middle")
            << "một hai" << 3 << 3 << "khác hẳn" << 8 << 8 << "khác hẳnX";
    }

    void cursorFollowsTheChange()
    {
        QFETCH(QString, before);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, after);
        ViewFixture f(QStringLiteral("outside-cursor"), {before});
        QVERIFY(f.showActive());
        QPlainTextEdit *editor = f.view().editorPane()->editor();
        editor->setFocus();
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);

        const QString path = f.notePath(QStringLiteral("note-0.md"));
        ViewFixture::writeFile(path, after.toUtf8());
        f.store().reload(NoteStore::Reload::IfChanged);
        QCOMPARE(f.store().notes().first().text, after);
        QTEST(editor->textCursor().anchor(), "expectedAnchor");
        QTEST(editor->textCursor().position(), "expectedPosition");
        QVERIFY(editor->hasFocus());
        QCOMPARE(f.store().pendingCount(), 0); // showing the change is not an edit

        // The next key lands there, and the note's own line breaks stay as they were.
        typeText(editor, QStringLiteral("X"));
        f.store().flush();
        QTEST(ViewFixture::readFile(path), "typed");
    }

    // A word the input method is still composing survives the change and is committed where
    // the cursor went.
    void composedWordSurvives()
    {
        ViewFixture f(QStringLiteral("outside-preedit"), {QStringLiteral("một hai ")});
        QVERIFY(f.showActive());
        QPlainTextEdit *editor = f.view().editorPane()->editor();
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        QInputMethodEvent composing(QStringLiteral("b"), {});
        QApplication::sendEvent(editor, &composing);
        QCOMPARE(editor->textCursor().block().layout()->preeditAreaText(), QStringLiteral("b"));

        const QString path = f.notePath(QStringLiteral("note-0.md"));
        ViewFixture::writeFile(path, "không một hai ");
        f.store().reload(NoteStore::Reload::IfChanged);
        QCOMPARE(editor->toPlainText(), QStringLiteral("không một hai "));
        const QTextBlock block = editor->textCursor().block();
        QCOMPARE(block.layout()->preeditAreaText(), QStringLiteral("b"));
        QCOMPARE(block.layout()->preeditAreaPosition(),
                 editor->textCursor().position() - block.position());

        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("ba"));
        QApplication::sendEvent(editor, &commit);
        f.store().flush();
        QCOMPARE(ViewFixture::readFile(path), QStringLiteral("không một hai ba"));
    }

    // The note being typed in is deleted or renamed by another program. With nothing unsaved
    // the editor shows what is selected now, and the keyboard goes to the search field, so the
    // next words never land in another note. With text waiting for its save, that text goes
    // on in its conflict copy, keyboard and all.
    void goneNoteTakesNoKeysAlong_data()
    {
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("deleted, another note left")
            << QStringList{"Đang gõ", "Ghi chú khác"} << false << false;
        QTest::newRow("renamed, another note left")
            << QStringList{"Đang gõ", "Ghi chú khác"} << false << true;
        QTest::newRow("the only note deleted") << QStringList{"Đang gõ"} << false << false;
        QTest::newRow("deleted with text waiting for its save")
            << QStringList{"Đang gõ", "Ghi chú khác"} << true << false;
    }

    void goneNoteTakesNoKeysAlong()
    {
        QFETCH(QStringList, notes);
        QFETCH(bool, unsaved);
        QFETCH(bool, renamed);
        ViewFixture f(QStringLiteral("outside-gone"), notes);
        QVERIFY(f.showActive());
        EditorPane *pane = f.view().editorPane();
        QPlainTextEdit *editor = pane->editor();
        const QString path = f.notePath(QStringLiteral("note-0.md"));
        QCOMPARE(pane->shownID(), path);
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        if (unsaved)
            typeText(editor, QStringLiteral(" nữa"));

        if (renamed)
            QVERIFY(QFile::rename(path, f.notePath(QStringLiteral("moved.md"))));
        else
            QVERIFY(QFile::remove(path));
        if (unsaved)
            f.store().flush();
        else
            f.store().reload(NoteStore::Reload::IfChanged);
        QVERIFY(f.store().message());

        typeText(QApplication::focusWidget(), QStringLiteral("tiếp"));
        f.store().flush();
        if (unsaved) {
            // The save made the note anew under its name: the keys stay in it.
            QCOMPARE(pane->shownID(), path);
            QVERIFY(editor->hasFocus());
            QCOMPARE(ViewFixture::readFile(path), QStringLiteral("Đang gõ nữatiếp"));
            QVERIFY(!QFile::exists(f.notePath(QStringLiteral("note-0 (xung đột).md"))));
            return;
        }
        QVERIFY(!editor->hasFocus());
        QVERIFY(f.view().searchField()->hasFocus());
        QCOMPARE(f.view().searchField()->text(), QStringLiteral("tiếp"));
        QVERIFY(pane->shownID() != path);
        for (qsizetype i = 1; i < notes.size(); ++i)
            QCOMPARE(ViewFixture::readFile(f.notePath(QStringLiteral("note-%1.md").arg(i))),
                     notes.at(i));
        if (renamed)
            QCOMPARE(ViewFixture::readFile(f.notePath(QStringLiteral("moved.md"))), notes.at(0));
    }
};

QUILLON_TEST_MAIN_WITH(QApplication, OutsideChangeTest)
#include "OutsideChangeTest.moc"
