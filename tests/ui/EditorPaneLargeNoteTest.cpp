// SPDX-License-Identifier: GPL-3.0-or-later
// A note over the editing limit is shown read-only: its beginning, a message, nothing saved.
#include "TestEnvironment.h"
#include "ViewFixture.h"

#include "lang/Lang.h"
#include "store/NoteFiles.h"
#include "ui/EditorPane.h"
#include "ui/NoteListModel.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QToolButton>

namespace {

const QString tooLargeVi = QStringLiteral(
    "Ghi chú này quá lớn để sửa trong Quillon. Ở đây chỉ hiện phần đầu để đọc, và Quillon không "
    "ghi gì vào file. Hãy mở file bằng một trình soạn thảo khác để sửa.");

// Lines of a log, with Windows line breaks and a byte-order mark, so that any rewrite shows.
QByteArray logBytes(int lines)
{
    QByteArray bytes("\xEF\xBB\xBF");
    for (int i = 0; i < lines; ++i)
        bytes += "2024-05-03 14:05:" + QByteArray::number(10 + i % 50) + " nhật ký dòng " +
                 QByteArray::number(i) + "\r\n";
    return bytes;
}

} // namespace

class EditorPaneLargeNoteTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }

    void largeNoteIsReadOnly()
    {
        ViewFixture f(QStringLiteral("large"), {QStringLiteral("Ghi chú nhỏ")});
        const QString path = f.notePath(QStringLiteral("log.md"));
        const QByteArray bytes = logBytes(40);
        ViewFixture::writeFile(path, bytes);
        f.store().reload();
        f.store().setSelectedID(path);
        EditorPane *pane = f.view().editorPane();
        const QString text = f.store().note(path)->text;
        pane->setEditLimit(text.size() / 3);
        QVERIFY(f.showActive());
        QPlainTextEdit *editor = pane->editor();

        QVERIFY(pane->showsReadOnly());
        QVERIFY(editor->isReadOnly());
        QVERIFY(pane->tooLargeLabel()->isVisible());
        QCOMPARE(pane->tooLargeLabel()->text(), tooLargeVi);
        QVERIFY(!pane->wordCountLabel()->isVisible());
        // Its beginning, whole lines of it, no more than the limit.
        const QString shown = editor->toPlainText();
        QVERIFY(!shown.isEmpty());
        QVERIFY(shown.size() <= text.size() / 3);
        const QString shownLines = QString(shown).replace(u'\n', QStringLiteral("\r\n"));
        QVERIFY(text.startsWith(shownLines));
        QVERIFY(shownLines.endsWith(QStringLiteral("\r\n")));

        // Typing, deleting and pasting change nothing, in the editor, the store or the file.
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, "abc");
        typeText(editor, QStringLiteral("gõ thêm"));
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, Qt::Key_Return);
        editor->moveCursor(QTextCursor::Start);
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(editor->toPlainText(), shown);
        QCOMPARE(f.store().note(path)->text, text);
        QVERIFY(!f.store().hasUnsavedText());
        f.store().flush();
        QCOMPARE(TestFiles::readBytes(path), bytes);

        // Listed and searched like any note; English follows the language.
        QCOMPARE(f.view().model()->rowCount(), 2);
        QCOMPARE(f.store().filtered(QStringLiteral("NHAT KY DONG 39")).size(), 1);
        Lang::shared().setChoice(AppLanguage::En);
        const auto restore = qScopeGuard([] { Lang::shared().setChoice(AppLanguage::Vi); });
        QVERIFY(pane->tooLargeLabel()->text().startsWith(QStringLiteral("This note is too large")));

        // Deleting it works as for any note.
        QTest::mouseClick(pane->deleteButton(), Qt::LeftButton);
        QPointer<QMessageBox> box(pane->deleteConfirmation());
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QTest::mouseClick(buttonNamed(box, QStringLiteral("Move to Trash")), Qt::LeftButton);
        QTRY_COMPARE(f.store().notes().size(), 1);
        QVERIFY(!QFile::exists(path));
    }

    // At the limit the note is edited as usual; one character more makes it read-only, and
    // going back to a small note makes the editor editable again.
    void limitIsExclusive_data()
    {
        QTest::addColumn<qsizetype>("over");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("at the limit") << qsizetype(0) << false;
        QTest::newRow("one over") << qsizetype(1) << true;
    }

    void limitIsExclusive()
    {
        QFETCH(qsizetype, over);
        QFETCH(bool, readOnly);
        ViewFixture f(QStringLiteral("limit"),
                      {QString::fromUtf8(logBytes(10).mid(3)), QStringLiteral("nhỏ")});
        const QString path = f.notePath(QStringLiteral("note-0.md"));
        const QString text = f.store().note(path)->text;
        EditorPane *pane = f.view().editorPane();
        pane->setEditLimit(text.size() - over);
        QVERIFY(f.showActive());
        QCOMPARE(pane->shownID(), path);
        QCOMPARE(pane->showsReadOnly(), readOnly);
        QCOMPARE(pane->editor()->isReadOnly(), readOnly);
        QCOMPARE(pane->tooLargeLabel()->isVisible(), readOnly);

        pane->editor()->setFocus();
        pane->editor()->moveCursor(QTextCursor::Start);
        QTest::keyClicks(pane->editor(), "x");
        QCOMPARE(f.store().note(path)->text, readOnly ? text : "x" + text);

        f.store().setSelectedID(f.notePath(QStringLiteral("note-1.md")));
        QVERIFY(!pane->showsReadOnly());
        QVERIFY(!pane->editor()->isReadOnly());
        QVERIFY(!pane->tooLargeLabel()->isVisible());
        QVERIFY(pane->wordCountLabel()->isVisible());
        QCOMPARE(pane->editor()->toPlainText(), QStringLiteral("nhỏ"));
        f.store().flush();
    }
};

QUILLON_TEST_MAIN_WITH(QApplication, EditorPaneLargeNoteTest)
#include "EditorPaneLargeNoteTest.moc"
