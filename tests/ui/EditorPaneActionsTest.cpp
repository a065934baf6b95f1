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

// The title is the first line only; "sữa" stands in the second line of the first note, so a search
// for it finds that note by its body.
const QStringList twoNotes{QStringLiteral("Việc cần làm\nmua sữa"), QStringLiteral("Ý tưởng")};

} // namespace

// The pane's buttons: deleting, revealing the file, the placeholder's new note.
class EditorPaneActionsTest : public QObject {
    Q_OBJECT

private slots:
    // The button names and messages below are compared in Vietnamese, whatever the language of the
    // system.
    void initTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }

    void deleteConfirmation_data()
    {
        QTest::addColumn<QString>("answer"); // the button clicked, or "escape"
        QTest::addColumn<bool>("deleted");
        QTest::newRow("move to trash") << "Chuyển vào Thùng rác" << true;
        QTest::newRow("cancel") << "Huỷ" << false;
        QTest::newRow("dismissed") << "escape" << false;
    }

    void deleteConfirmation()
    {
        QFETCH(QString, answer);
        QFETCH(bool, deleted);
        ViewFixture f(QStringLiteral("delete"), twoNotes);
        QVERIFY(f.showActive());
        EditorPane *pane = f.view().editorPane();
        const QString path = f.notePath(QStringLiteral("note-0.md"));
        // The click returns while the question is still open, so the test can look at the box and
        // answer it.
        QTest::mouseClick(pane->deleteButton(), Qt::LeftButton);
        // The box is destroyed once answered; the QPointer turns null then, which is checked
        // below.
        QPointer<QMessageBox> box(pane->deleteConfirmation());
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Xoá ghi chú “Việc cần làm”?"));
        QVERIFY(QFile::exists(path)); // asking deletes nothing
        QVERIFY(buttonNamed(box, QStringLiteral("Chuyển vào Thùng rác")));
        QVERIFY(buttonNamed(box, QStringLiteral("Huỷ")));

        if (answer == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else
            QTest::mouseClick(buttonNamed(box, answer), Qt::LeftButton);

        // The pane lets go of the box at once, but the box itself may be destroyed only when
        // events are processed, hence the retry.
        QVERIFY(!pane->deleteConfirmation());
        QTRY_VERIFY(!box);
        QCOMPARE(QFile::exists(path), !deleted);
        QCOMPARE(f.store().notes().size(), deleted ? 1 : 2);
        // After the deletion the remaining note is selected; after either refusal the selection
        // has not moved. The pane and the list's current row must agree on it.
        const QString expectedShown = deleted ? f.notePath(QStringLiteral("note-1.md")) : path;
        QCOMPARE(pane->shownID(), expectedShown);
        QCOMPARE(f.view().list()->currentIndex().data(NoteListModel::IdRole).toString(),
                 expectedShown);
        // Reading a deleted file gives an empty text, while a kept note still has its content.
        QCOMPARE(ViewFixture::readFile(path).isEmpty(), deleted);
    }

    void deletingTheOnlyNoteLeavesThePlaceholder()
    {
        // One note with an empty text, so this also covers a note without a title of its own.
        ViewFixture f(QStringLiteral("delete-last"), {QString()});
        QVERIFY(f.showActive());
        EditorPane *pane = f.view().editorPane();
        QTest::mouseClick(pane->deleteButton(), Qt::LeftButton);
        QMessageBox *box = pane->deleteConfirmation();
        QVERIFY(box);
        // An empty note is named by the fallback title.
        QCOMPARE(box->text(), QStringLiteral("Xoá ghi chú “Ghi chú mới”?"));
        QTest::mouseClick(buttonNamed(box, QStringLiteral("Chuyển vào Thùng rác")), Qt::LeftButton);
        QVERIFY(f.store().notes().isEmpty());
        // With no note left there is no selection at all, and that is what brings up the
        // placeholder.
        QVERIFY(!f.store().selectedID());
        QVERIFY(!pane->showsEditor());
        QVERIFY(f.view().emptyLabel()->isVisible());
        QCOMPARE(f.view().emptyLabel()->text(), QStringLiteral("Chưa có ghi chú"));
        QVERIFY(QDir(f.folder()).entryList({"*.md"}, QDir::Files).isEmpty());
    }

    void revealShowsTheNoteFile()
    {
        ViewFixture f(QStringLiteral("reveal"), twoNotes);
        QVERIFY(f.showActive());
        // note-1.md is not the note shown at first, so a button that kept the initial path would
        // fail here.
        f.store().setSelectedID(f.notePath(QStringLiteral("note-1.md")));
        QTest::mouseClick(f.view().editorPane()->revealButton(), Qt::LeftButton);
        // The fixture records what was asked to be revealed; comparing the whole list also proves
        // that one click reveals once.
        QCOMPARE(f.revealed, QStringList{f.notePath(QStringLiteral("note-1.md"))});
    }

    void placeholderButtonCreatesANoteAndKeepsTheSearch()
    {
        ViewFixture f(QStringLiteral("placeholder"), twoNotes);
        QVERIFY(f.showActive());
        // Clearing the selection brings up the placeholder although notes exist. The search is
        // typed afterwards, so it is in force when the button is clicked.
        f.store().setSelectedID(std::nullopt);
        f.view().searchField()->setText(QStringLiteral("sữa"));
        EditorPane *pane = f.view().editorPane();
        QVERIFY(!pane->showsEditor());
        QTest::mouseClick(pane->createButton(), Qt::LeftButton);

        QCOMPARE(f.store().notes().size(), 3);
        // A new note goes to the front of the store's list.
        const QString created = f.store().notes().first().path;
        QCOMPARE(f.store().selectedID(), std::optional<QString>(created));
        QVERIFY(pane->showsEditor());
        QCOMPARE(pane->shownID(), created);
        QCOMPARE(f.view().searchField()->text(), QStringLiteral("sữa"));
        // The empty new note does not match the search, so the list does not show it.
        QCOMPARE(f.rowTitles(), QStringList{QStringLiteral("Việc cần làm")});
        // The file is there without a flush(): creating a note writes it at once, even when empty.
        QVERIFY(QFile::exists(created));
    }
};

// The pane is made of widgets, so this needs a QApplication and not the QCoreApplication of
// QUILLON_TEST_MAIN.
QUILLON_TEST_MAIN_WITH(QApplication, EditorPaneActionsTest)
#include "EditorPaneActionsTest.moc"
