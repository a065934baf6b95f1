// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "ViewFixture.h"

#include "lang/Lang.h"
#include "lang/Translate.h"
#include "ui/EditorPane.h"
#include "ui/NoteListModel.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTextCursor>
#include <QToolButton>

namespace {

// Drives the notes window through real widgets and key or mouse events, then checks the list, the
// editor pane, the note store and the files on disk against each other. The tests build their
// notes folder afresh, most through a ViewFixture that writes the given texts as note-0.md,
// note-1.md and so on, in list order. The selection lives in the store: rows and keys change it
// there, and the list highlight and the editor follow. Store calls such as flush() and reload()
// stand in for waiting on a save or a disk check. The language is the one setting shared between
// tests, so a test that switches it has to put Vietnamese back.
const QStringList threeNotes{
    QStringLiteral("# Chào mừng đến Quillon\nBấm Ctrl+Alt+N"),
    QStringLiteral("Mua sữa\nvà bánh mì"),
    QStringLiteral("Đi chợ Bến Thành"),
};

} // namespace

// QtTest runs the private slots in the order declared. A slot ending in _data is not a test
// itself: it fills the table for the slot of the same name, which then runs once for each row.
class NotesViewTest : public QObject {
    Q_OBJECT

private slots:
    // The expected texts below are mostly Vietnamese, so the language is fixed before any view is
    // built instead of being taken from the machine.
    void initTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }

    void layoutHasTheStatedSizes()
    {
        // The strings given to the fixtures differ from test to test, while threeNotes is shared
        // and never changed.
        ViewFixture f(QStringLiteral("layout"), threeNotes);
        QVERIFY(f.showActive());
        QCOMPARE(f.view().size(), QSize(620, 440));
        // The list's parent is the left column, so this measures the column and not the list
        // inside it. With the separator, 620 - 220 - 1 leaves 399 pixels for the editor pane.
        QCOMPARE(f.view().list()->parentWidget()->width(), 220);
        // The editor pane takes the rest of the row, beside a 1-pixel separator.
        QCOMPARE(f.view().editorPane()->width(), 620 - 220 - 1);
        // The mask drops the hint bits and leaves the window type alone, so a popup, tool or
        // dialog type would fail here while extra hints would not.
        QCOMPARE(f.view().windowFlags() & Qt::WindowType_Mask, Qt::Window); // a plain widget
    }

    void bannerIsARowAboveTheContent()
    {
        ViewFixture f(QStringLiteral("banner"), threeNotes);
        // Its own width would be a few dozen pixels: the row still spans the whole view.
        auto *banner = new QLabel(QStringLiteral("banner"));
        // Only the height is fixed. The 30 pixels add to the view instead of being taken from the
        // content: 440 + 30 = 470.
        banner->setFixedHeight(30);
        f.view().setTopBanner(banner);
        QVERIFY(f.showActive());
        QCOMPARE(banner->parentWidget(), &f.view());
        QCOMPARE(banner->geometry(), QRect(0, 0, 620, 30));
        // The editor pane's parent is the row that holds the whole content, so its y shows how far
        // the banner pushes everything down.
        const QWidget *row = f.view().editorPane()->parentWidget();
        QCOMPARE(row->y(), 30);
        QCOMPARE(row->size(), QSize(620, 440));
        QCOMPARE(f.view().size(), QSize(620, 470));
        banner->hide();
        // Hiding a widget only posts a request to lay out again, so the new position is polled for
        // while events run. The view must shrink back as well, or 30 empty pixels would stay at
        // the bottom.
        QTRY_COMPARE(row->y(), 0);
        QCOMPARE(f.view().size(), QSize(620, 440));
    }

    // A notes folder on a drive that is not mounted: the placeholder says why no note can be made
    // instead of offering a button that always fails, and offers it again once the folder is back.
    void missingFolderExplainsInsteadOfOfferingANewNote()
    {
        const QString drive = TestEnvironment::instance().makeFolder(QStringLiteral("unplugged"));
        // Only the parent folder is made. The Notes folder below it does not exist yet, which is
        // what the store has to report.
        const QString folder = drive + QStringLiteral("/Notes");
        NoteStore store(folder);
        QVERIFY(store.folderMissing());
        NotesView view(store);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const EditorPane *pane = view.editorPane();
        QVERIFY(!pane->showsEditor());
        QVERIFY(!pane->createButton()->isVisible());
        QVERIFY(pane->folderMissingLabel()->isVisible());
        QVERIFY(pane->folderMissingLabel()->text().startsWith(
            QStringLiteral("Không tìm thấy thư mục ghi chú nên chưa tạo được ghi chú mới.")));

        // The folder must exist before reload(), which is the call expected to clear
        // folderMissing().
        QVERIFY(QDir().mkpath(folder));
        store.reload();
        QVERIFY(!store.folderMissing());
        // Either outcome is accepted: the placeholder with its button, or an editor already open.
        // What matters is that a note can be written again and that the explanation is gone.
        QTRY_VERIFY(pane->createButton()->isVisible() || pane->showsEditor());
        QVERIFY(!pane->folderMissingLabel()->isVisible());
    }

    // The titles column holds the first lines of the notes expected to stay, in list order. The
    // emptyText column is compared only in rows where no title is left.
    void searchFiltersTheList_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("emptyText");

        const QStringList all{"Chào mừng đến Quillon", "Mua sữa", "Đi chợ Bến Thành"};
        QTest::newRow("empty") << "" << all << "";
        // Spaces alone do not filter: all three notes stay, although none of them contains three
        // spaces in a row.
        QTest::newRow("only spaces") << "   " << all << "";
        QTest::newRow("without accents")
            << "chao mung" << QStringList{"Chào mừng đến Quillon"} << "";
        QTest::newRow("capitals with accents") << "SỮA" << QStringList{"Mua sữa"} << "";
        // The letter đ has no Unicode decomposition into d and a mark, so stripping accents alone
        // would not make this row pass. It needs a mapping of its own.
        QTest::newRow("d finds đ") << "di cho" << QStringList{"Đi chợ Bến Thành"} << "";
        // The match is in the second line of the note, yet the row still shows its first line as
        // the title.
        QTest::newRow("second line") << "banh mi" << QStringList{"Mua sữa"} << "";
        // The first note is stored as note-0.md, so this query would find it if file names were
        // searched.
        QTest::newRow("file name is not searched") << "note-0" << QStringList{} << "Không tìm thấy";
        QTest::newRow("nothing") << "xyz" << QStringList{} << "Không tìm thấy";
    }

    void searchFiltersTheList()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, titles);
        QFETCH(QString, emptyText);
        ViewFixture f(QStringLiteral("search"), threeNotes);
        QVERIFY(f.showActive());
        QLineEdit *search = f.view().searchField();
        search->setFocus();
        // Typed like a user, accented letters as one committed text each.
        for (const QChar c : query) {
            // Letters such as Ữ have no Qt key code, so the event carries the character only as
            // its text. Each event goes through the field's own key handling, and the list is
            // filtered again as the query grows, unlike with one setText().
            QTest::sendKeyEvent(QTest::Click, search, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        // Checked before the rows, so that a failure in typing is not mistaken for a failure in
        // filtering.
        QCOMPARE(search->text(), query);
        QCOMPARE(f.rowTitles(), titles);
        QCOMPARE(f.view().emptyLabel()->isVisible(), titles.isEmpty());
        if (titles.isEmpty())
            QCOMPARE(f.view().emptyLabel()->text(), emptyText);
    }

    void emptyStoreShowsNoNotesAndPlaceholder_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("emptyText");
        QTest::newRow("no search") << ""
                                   << "Chưa có ghi chú";
        // The placeholder follows the field's raw text here: two spaces already count as a search,
        // although in searchFiltersTheList spaces leave every note listed.
        QTest::newRow("spaces") << "  "
                                << "Không tìm thấy";
        QTest::newRow("word") << "abc"
                              << "Không tìm thấy";
    }

    void emptyStoreShowsNoNotesAndPlaceholder()
    {
        QFETCH(QString, query);
        QFETCH(QString, emptyText);
        ViewFixture f(QStringLiteral("empty"), {});
        QVERIFY(f.showActive());
        f.view().searchField()->setText(query);
        QVERIFY(f.view().emptyLabel()->isVisible());
        QCOMPARE(f.view().emptyLabel()->text(), emptyText);
        QVERIFY(!f.view().editorPane()->showsEditor());
        // The folder exists and is merely empty, so the button is offered, in contrast to the
        // missing folder above.
        QVERIFY(f.view().editorPane()->createButton()->isVisible());
    }

    void searchNeverChangesTheSelection()
    {
        ViewFixture f(QStringLiteral("keep-selection"), threeNotes);
        QVERIFY(f.showActive());
        const QString second = f.notePath(QStringLiteral("note-1.md"));
        // This note has no "chao" in it, so the search that follows takes away the very row that
        // is selected.
        f.store().setSelectedID(second);
        f.view().searchField()->setText(QStringLiteral("chao"));
        QCOMPARE(f.store().selectedID(), std::optional<QString>(second));
        // No row is highlighted while the selected one is hidden. The list must not pass this
        // empty selection back to the store, or the editor would lose its note.
        QVERIFY(f.view().list()->selectionModel()->selectedRows().isEmpty());
        QCOMPARE(f.view().editorPane()->shownID(), second);
        QCOMPARE(f.view().editorPane()->editor()->toPlainText(), threeNotes.at(1));

        f.view().searchField()->clear();
        QCOMPARE(f.store().selectedID(), std::optional<QString>(second));
        // With the search gone the highlight is rebuilt from the store's selection: note-1.md is
        // at row 1 again.
        QCOMPARE(f.view().list()->currentIndex().row(), 1);
        QVERIFY(f.view().list()->selectionModel()->isRowSelected(1, {}));
    }

    // With a search, an edit that makes a note stop or start matching takes its row out or puts
    // it in, without touching the editor or the selection.
    void editsFilterTheListAgain()
    {
        ViewFixture f(QStringLiteral("refilter"), threeNotes);
        QVERIFY(f.showActive());
        const QString second = f.notePath(QStringLiteral("note-1.md"));
        const QString third = f.notePath(QStringLiteral("note-2.md"));
        f.store().setSelectedID(second);
        f.view().searchField()->setText(QStringLiteral("sua"));
        QCOMPARE(f.rowTitles(), QStringList{QStringLiteral("Mua sữa")});
        // Created after the search text is set, so it counts only resets caused by the edits
        // below. A model reset would make the list drop its selection and current row.
        QSignalSpy resets(f.view().model(), &QAbstractItemModel::modelReset);

        QPlainTextEdit *editor = f.view().editorPane()->editor();
        editor->setFocus();
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(4); // before "sữa"
        editor->setTextCursor(cursor);
        // Three deletes remove the three letters of "sữa". What is left, "Mua " and "và bánh mì",
        // has no "sua" in it, so the row must go.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(editor, Qt::Key_Delete);
        // Read from the store with no flush() before it: edits reach the store's text as they are
        // typed, and the filter works on that text and not on the file.
        QCOMPARE(f.store().note(second)->text, QStringLiteral("Mua \nvà bánh mì"));
        QCOMPARE(f.rowTitles(), QStringList{});
        QVERIFY(f.view().emptyLabel()->isVisible());
        QCOMPARE(f.view().emptyLabel()->text(), QStringLiteral("Không tìm thấy"));
        // The editor goes on with the same note, cursor and history.
        QCOMPARE(f.store().selectedID(), std::optional<QString>(second));
        QCOMPARE(f.view().editorPane()->shownID(), second);
        QCOMPARE(editor->textCursor().position(), 4);
        // Replacing the whole text with setPlainText() would clear the undo history and move the
        // cursor to the start, so these checks show that the document was left alone.
        QVERIFY(editor->document()->isUndoAvailable());
        QVERIFY(editor->hasFocus());

        typeText(editor, QStringLiteral("sữa"));
        QCOMPARE(f.rowTitles(), QStringList{QStringLiteral("Mua sữa")});
        QVERIFY(!f.view().emptyLabel()->isVisible());
        QVERIFY(f.view().list()->selectionModel()->isRowSelected(0, {}));

        // A note the search hid comes in at its place in the list.
        f.store().setSelectedID(third);
        // The third note is a single line, so the words typed at its end also become part of its
        // title.
        editor->moveCursor(QTextCursor::End);
        typeText(editor, QStringLiteral(" sữa"));
        QCOMPARE(f.rowTitles(),
                 (QStringList{QStringLiteral("Mua sữa"), QStringLiteral("Đi chợ Bến Thành sữa")}));
        // The note joins after "Mua sữa", its place in the full list, although it is the one
        // edited last.
        QVERIFY(f.view().list()->selectionModel()->isRowSelected(1, {}));
        QCOMPARE(f.store().selectedID(), std::optional<QString>(third));
        // Rows were taken out and put in one by one throughout, never by resetting the model.
        QCOMPARE(resets.size(), 0);
    }

    void ctrlNClearsSearchAndSelectsTheNewNote()
    {
        ViewFixture f(QStringLiteral("ctrl-n"), threeNotes);
        QVERIFY(f.showActive());
        // A new empty note cannot match this search, so its row would stay hidden unless Ctrl+N
        // clears the field.
        f.view().searchField()->setText(QStringLiteral("sữa"));
        f.view().editorPane()->editor()->setFocus();
        QTest::keyClick(f.view().editorPane()->editor(), Qt::Key_N, Qt::ControlModifier);

        QCOMPARE(f.store().notes().size(), 4);
        // A new note goes to the top of the store's list, so the first entry is taken as the new
        // one, and the next check makes sure it is not one of the old texts.
        const QString created = f.store().notes().first().path;
        QVERIFY(!threeNotes.contains(ViewFixture::readFile(created)));
        QCOMPARE(f.store().selectedID(), std::optional<QString>(created));
        QVERIFY(f.view().searchField()->text().isEmpty());
        QCOMPARE(f.view().model()->rowCount(), 4);
        QCOMPARE(f.view().model()->idAt(0), created);
        QVERIFY(f.view().list()->selectionModel()->isRowSelected(0, {}));
        QCOMPARE(f.rowTitles().first(), QStringLiteral("Ghi chú mới"));
        QVERIFY(f.view().editorPane()->editor()->toPlainText().isEmpty());
        // The ctrl+N typed into the editor did not become text.
        QCOMPARE(f.store().notes().at(1).text, threeNotes.at(0));
    }

    void choosingARowDrivesTheEditor()
    {
        ViewFixture f(QStringLiteral("click"), threeNotes);
        QVERIFY(f.showActive());
        QListView *list = f.view().list();
        // visualRect() is in viewport coordinates, so the click below is sent to the viewport and
        // not to the list widget itself.
        const QRect row = list->visualRect(list->model()->index(2, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(f.store().selectedID(),
                 std::optional<QString>(f.notePath(QStringLiteral("note-2.md"))));
        QCOMPARE(f.view().editorPane()->editor()->toPlainText(), threeNotes.at(2));
        // "Đi chợ Bến Thành" has four words separated by spaces.
        QCOMPARE(f.view().editorPane()->wordCountLabel()->text(), QStringLiteral("4 từ"));
    }

    // The opposite direction of choosingARowDrivesTheEditor: the store is changed and the view has
    // to follow.
    void storeSelectionMovesTheHighlight()
    {
        ViewFixture f(QStringLiteral("store-select"), threeNotes);
        QVERIFY(f.showActive());
        f.store().setSelectedID(f.notePath(QStringLiteral("note-1.md")));
        QVERIFY(f.view().list()->selectionModel()->isRowSelected(1, {}));
        QCOMPARE(f.view().editorPane()->editor()->toPlainText(), threeNotes.at(1));
        // Clearing the selection is a state of its own: the editor gives way to the placeholder,
        // and no other note is picked although three exist.
        f.store().setSelectedID(std::nullopt);
        QVERIFY(f.view().list()->selectionModel()->selectedRows().isEmpty());
        QVERIFY(!f.view().editorPane()->showsEditor());
    }

    void searchFieldKeys()
    {
        ViewFixture f(QStringLiteral("keys"), threeNotes);
        QVERIFY(f.showActive());
        QLineEdit *search = f.view().searchField();
        search->setFocus();
        const QString first = f.notePath(QStringLiteral("note-0.md"));
        const QString second = f.notePath(QStringLiteral("note-1.md"));
        const QString third = f.notePath(QStringLiteral("note-2.md"));
        // The first note is selected from the start, before any key is pressed, so the first Down
        // goes from row 0 to row 1.
        QCOMPARE(f.store().selectedID(), std::optional<QString>(first));
        QTest::keyClick(search, Qt::Key_Down);
        QCOMPARE(f.store().selectedID(), std::optional<QString>(second));
        QTest::keyClick(search, Qt::Key_Down);
        QTest::keyClick(search, Qt::Key_Down); // stays on the last row
        QCOMPARE(f.store().selectedID(), std::optional<QString>(third));
        QTest::keyClick(search, Qt::Key_Up);
        QCOMPARE(f.store().selectedID(), std::optional<QString>(second));
        // The arrows moved the selection without adding text or taking the focus, so the user can
        // go on typing a search.
        QCOMPARE(search->text(), QString());
        QVERIFY(search->hasFocus());

        // Return only hands the keyboard to the editor. The note chosen with the arrows stays the
        // one shown.
        QTest::keyClick(search, Qt::Key_Return);
        QVERIFY(f.view().editorPane()->editor()->hasFocus());
        QCOMPARE(f.view().editorPane()->shownID(), second);
    }

    void tabOrderIsSearchListEditor()
    {
        ViewFixture f(QStringLiteral("tabs"), threeNotes);
        QVERIFY(f.showActive());
        f.view().searchField()->setFocus();
        // Tab is sent to whichever widget has the focus, so each step starts where the last one
        // ended. The new-note button must not be a stop between the search field and the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.view().list());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.view().editorPane()->editor());
    }

    void controlsHaveAccessibleNames()
    {
        ViewFixture f(QStringLiteral("a11y"), threeNotes);
        NotesView &view = f.view();
        QCOMPARE(view.searchField()->accessibleName(), QStringLiteral("Tìm ghi chú"));
        QCOMPARE(view.searchField()->placeholderText(), QStringLiteral("Tìm ghi chú"));
        QCOMPARE(view.newNoteButton()->accessibleName(), QStringLiteral("Ghi chú mới (Ctrl+N)"));
        QCOMPARE(view.newNoteButton()->toolTip(), QStringLiteral("Ghi chú mới (Ctrl+N)"));
        QCOMPARE(view.list()->accessibleName(), QStringLiteral("Ghi chú"));
        QCOMPARE(view.editorPane()->editor()->accessibleName(), QStringLiteral("Nội dung ghi chú"));
        QCOMPARE(view.editorPane()->revealButton()->accessibleName(),
                 QStringLiteral("Hiện file trong trình quản lý file"));
        QCOMPARE(view.editorPane()->deleteButton()->accessibleName(),
                 QStringLiteral("Xoá ghi chú"));

        const QModelIndex row = view.model()->index(1);
        QCOMPARE(row.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Mua sữa"));
        const QString date = row.data(NoteListModel::DateTextRole).toString();
        QVERIFY(!date.isEmpty());
        // The description is the date, two spaces and the preview line. The date is read from the
        // model because it depends on when the file was written.
        QCOMPARE(row.data(Qt::AccessibleDescriptionRole).toString(), date + "  và bánh mì");
        // No preview: the description is the date alone.
        QCOMPARE(view.model()->index(2).data(Qt::AccessibleDescriptionRole).toString(),
                 view.model()->index(2).data(NoteListModel::DateTextRole).toString());
    }

    // Another program touching some other note re-sorts the list as a load does; the selected
    // row stays in view and the keyboard stays where it was (list or editor, same cursor).
    void outsideChangeKeepsTheSelectedRowInViewAndTheKeyboard_data()
    {
        // Says which widget holds the keyboard. The typed column is only combined with the editor,
        // as the typing goes there.
        QTest::addColumn<bool>("inEditor");
        QTest::addColumn<bool>("typed"); // the chosen note was typed in just before
        QTest::newRow("keyboard in the list") << false << false;
        QTest::newRow("keyboard in the editor") << true << false;
        QTest::newRow("typing in the editor") << true << true;
    }

    void outsideChangeKeepsTheSelectedRowInViewAndTheKeyboard()
    {
        QFETCH(bool, inEditor);
        QFETCH(bool, typed);
        QStringList texts;
        // Forty rows do not fit in a view 440 pixels high, so the list has to scroll and a chosen
        // row really can end up out of sight.
        for (int i = 0; i < 40; ++i)
            texts << QStringLiteral("Ghi chú số %1\ndòng hai").arg(i);
        ViewFixture f(QStringLiteral("resort"), texts);
        QVERIFY(f.showActive());
        QListView *list = f.view().list();
        // A note far down the list, scrolled into view and chosen.
        const QString chosen = f.notePath(QStringLiteral("note-30.md"));
        f.store().setSelectedID(chosen);
        const QModelIndex row = f.view().model()->index(f.view().model()->rowOf(chosen));
        list->scrollTo(row);
        QPlainTextEdit *editor = f.view().editorPane()->editor();
        // The two branches are different widget types, so one is cast to QWidget to give the
        // expression a common type.
        QWidget *keyboard = inEditor ? static_cast<QWidget *>(editor) : list;
        keyboard->setFocus(Qt::OtherFocusReason);
        QTextCursor cursor = editor->textCursor();
        // The cursor is moved off the start so that a reloaded text, which would put it back at 0,
        // is noticed. Typing "abc" then takes it from 5 to 8.
        cursor.setPosition(5);
        editor->setTextCursor(cursor);
        QTRY_COMPARE(QApplication::focusWidget(), keyboard);
        if (typed) {
            typeText(editor, QStringLiteral("abc"));
            // Waits for the store to save by itself, so that the outside change meets a note with
            // nothing pending.
            QTRY_VERIFY(!f.store().hasUnsavedText());
        }
        const int cursorAt = editor->textCursor().position();

        // Another program rewrites the last note, which becomes the newest: every row moves.
        const QString other = f.notePath(QStringLiteral("note-39.md"));
        ViewFixture::writeFile(other, "Sửa ở nơi khác");
        f.store().refreshFromDisk();
        QCOMPARE(f.view().model()->rowOf(other), 0);

        const int now = f.view().model()->rowOf(chosen);
        // The index is asked for anew: the one stored in row was made before the sort and may no
        // longer point at the chosen note.
        const QModelIndex current = list->currentIndex();
        QCOMPARE(current.row(), now);
        QVERIFY(list->selectionModel()->isSelected(current));
        // The whole row has to be inside the viewport, not just a part of it. When another note
        // jumps to the top, the rows above its old place move down by one.
        QVERIFY2(list->viewport()->rect().contains(list->visualRect(current)),
                 qPrintable(QStringLiteral("row %1 at y %2 of a %3-pixel viewport")
                                .arg(now)
                                .arg(list->visualRect(current).y())
                                .arg(list->viewport()->height())));
        QCOMPARE(QApplication::focusWidget(), keyboard);
        QCOMPARE(f.view().editorPane()->shownID(), chosen);
        QCOMPARE(editor->textCursor().position(), cursorAt);
    }

    // While a save has failed, the footer says the text is not saved, whatever became of the
    // message; it goes once the save succeeds. In both languages.
    void footerSaysWhileTextIsUnsaved_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("label");
        QTest::newRow("Vietnamese") << false << "Chưa lưu";
        QTest::newRow("English") << true << "Not saved";
    }

    void footerSaysWhileTextIsUnsaved()
    {
        // The label column is not fetched here, because QTEST below reads it from the table by
        // name.
        QFETCH(bool, english);
        Lang::shared().setChoice(english ? AppLanguage::En : AppLanguage::Vi);
        // A failed QVERIFY returns from the test at once, so the language is restored by a guard
        // and not by a last line. The guard is declared before the fixture and therefore runs
        // after the view is destroyed.
        const auto restore = qScopeGuard([] { Lang::shared().setChoice(AppLanguage::Vi); });
        ViewFixture f(QStringLiteral("footer-unsaved"), {QStringLiteral("Ghi chú")});
        QVERIFY(f.showActive());
        QLabel *label = f.view().unsavedLabel();
        QVERIFY(!label->isVisible());
        const QString path = f.notePath(QStringLiteral("note-0.md"));
        QVERIFY(QFile::remove(path));
        // A directory under the note's own name makes the write fail even for an account that
        // ignores file permissions.
        QVERIFY(QDir().mkdir(path)); // the save cannot write there

        QPlainTextEdit *editor = f.view().editorPane()->editor();
        editor->setFocus();
        // The cursor is still at the start of the note, which is why the file read at the end
        // begins with the typed words.
        typeText(editor, QStringLiteral(" mới"));
        f.store().flush();
        QVERIFY(label->isVisible());
        QTEST(label->text(), "label");
        QVERIFY(!label->toolTip().isEmpty());
        f.store().clearMessage(); // the message read and closed: the footer still says it
        QVERIFY(label->isVisible());

        // rmdir() removes only an empty directory, so this also shows that the failed save left
        // nothing inside it.
        QVERIFY(QDir().rmdir(path));
        // The text that could not be saved was kept, so a second flush() writes it with no further
        // typing.
        f.store().flush();
        QVERIFY(!label->isVisible());
        QCOMPARE(ViewFixture::readFile(path), QStringLiteral(" mớiGhi chú"));
    }

    void footerSaysWhileNotesAreRead_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("viewFirst");
        QTest::addColumn<QString>("label");
        // The two rows cover both orders: a view that finds the store already reading has to show
        // the label when built, and one made earlier has to react to the start.
        QTest::newRow("Vietnamese, view made after the load")
            << false << false << "Đang đọc ghi chú…";
        QTest::newRow("English, view made before the load") << true << true << "Reading notes…";
    }

    // From a start off the note index until every body is read.
    void footerSaysWhileNotesAreRead()
    {
        QFETCH(bool, english);
        QFETCH(bool, viewFirst);
        Lang::shared().setChoice(english ? AppLanguage::En : AppLanguage::Vi);
        const auto restore = qScopeGuard([] { Lang::shared().setChoice(AppLanguage::Vi); });
        const QString folder = TestEnvironment::instance().makeFolder(QStringLiteral("reading"));
        for (int i = 0; i < 3; ++i) {
            ViewFixture::writeFile(
                folder + QStringLiteral("/note-%1.md").arg(i),
                QStringLiteral("Tiêu đề %1\nXem trước\nThân bài\n").arg(i).toUtf8());
        }
        {
            // Reads every note and saves the index, so that the next store has one to start from.
            // The block ends its life before the second store opens the same folder.
            NoteStore first(folder, NoteStore::Load::Later);
            first.loadStartingFromIndex();
            first.finishReading();
            first.saveIndex();
        }
        NoteStore store(folder, NoteStore::Load::Later);
        // Declared after the store, so the view is destroyed first and never outlives the store it
        // was built on.
        std::unique_ptr<NotesView> view;
        if (viewFirst)
            view = std::make_unique<NotesView>(store);
        store.loadStartingFromIndex();
        if (!viewFirst)
            view = std::make_unique<NotesView>(store);
        // No events have run since the load began, so the reading cannot have finished yet.
        // QTRY_VERIFY below runs the event loop that lets it go on.
        QVERIFY(store.reading());
        QLabel *label = view->readingLabel();
        // The view is never shown, so isVisible() would be false for each of its children.
        // isHidden() tells whether the label itself was hidden.
        QVERIFY(!label->isHidden());
        QTEST(label->text(), "label");
        QTRY_VERIFY(!store.reading());
        QVERIFY(label->isHidden());
    }

    // Ctrl+N again and again, or a new note left for another or with the popup closing, leaves
    // no empty files behind; a new note the user typed in stays.
    void emptyNewNotesDoNotPileUp()
    {
        ViewFixture f(QStringLiteral("empty-new"), {QStringLiteral("Một"), QStringLiteral("Hai")});
        QVERIFY(f.showActive());
        QPlainTextEdit *editor = f.view().editorPane()->editor();
        // Counts files on disk at each call, so a note dropped from the store but left in the
        // folder would still be noticed.
        const auto files = [&] { return QDir(f.folder()).entryList(QDir::Files).size(); };
        editor->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        // Two notes to begin with and one empty new one: three presses must not leave five files.
        QCOMPARE(files(), 3);
        QCOMPARE(f.store().notes().size(), 3);
        QVERIFY(editor->hasFocus()); // typing goes into the new note

        // Another row chosen: the empty note goes, and the row chosen is the one selected.
        const QString second = f.notePath(QStringLiteral("note-1.md"));
        // The empty note is at the top, so "Hai" is at row 2 for now and not at row 1 as its file
        // name suggests.
        const QModelIndex row = f.view().model()->index(f.view().model()->rowOf(second));
        // The click makes the empty note go, which moves the rows up while the choice is being
        // handled. The selection therefore has to follow the note and not the row number.
        QTest::mouseClick(f.view().list()->viewport(), Qt::LeftButton, {},
                          f.view().list()->visualRect(row).center());
        QCOMPARE(f.store().selectedID(), std::optional<QString>(second));
        QCOMPARE(files(), 2);
        QCOMPARE(f.rowTitles(), (QStringList{"Một", "Hai"}));

        // Made and left as the popup closes.
        f.view().newNoteButton()->click();
        QCOMPARE(files(), 3);
        // The empty note is removed by hiding the view, before hide() returns: no events are run
        // and no flush() is called before the files are counted.
        f.view().hide();
        QCOMPARE(files(), 2);
        QCOMPARE(f.store().notes().size(), 2);

        // Typed in: it stays.
        QVERIFY(f.showActive());
        f.view().newNoteButton()->click();
        typeText(editor, QStringLiteral("Mới"));
        f.view().hide();
        // Writes the typed text out at once, so the count and the store's text are checked after
        // the save and not while it is pending.
        f.store().flush();
        QCOMPARE(files(), 3);
        QCOMPARE(f.store().notes().first().text, QStringLiteral("Mới"));
    }
};

// Widgets need a QApplication, so the test's main is made with that class. The .moc file is
// included below because a Q_OBJECT class defined in a .cpp file needs its generated code in the
// same file.
QUILLON_TEST_MAIN_WITH(QApplication, NotesViewTest)
#include "NotesViewTest.moc"
