// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "ViewFixture.h"

#include "lang/Lang.h"
#include "ui/NoteListModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>

#include <functional>
#include <memory>

namespace {

// Newest first: "Mua sữa", "Bánh mì", "Bơ", "Cà phê".
const QStringList fourNotes{QStringLiteral("Mua sữa"), QStringLiteral("Bánh mì"),
                            QStringLiteral("Bơ"), QStringLiteral("Cà phê")};

using Action = std::function<void(ViewFixture &)>;

// The signal a change must arrive as. There is no value for a move, since changes() expects none
// in each of its cases.
enum class Change { Inserted, Removed, Reset };

// Looks the row up at the moment of the call. Under a search the rows are the found notes only:
// with "b", row 1 is "Bơ", the third of the four.
QString pathOfRow(ViewFixture &fixture, int row)
{
    return fixture.view().model()->idAt(row);
}

// A note file written now, newer than every note of the fixture.
void addFile(ViewFixture &fixture, const QString &name, const QString &text)
{
    // Goes past the store, which hears of the file only when the test calls reload().
    ViewFixture::writeFile(fixture.notePath(name), text.toUtf8());
}

} // namespace

// addColumn() and QFETCH carry values as meta types, which a std::function alias and a local enum
// are not by themselves. The macro specializes a Qt template, so it stands outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Change)

// The list model under a model tester that stops the program at the first broken rule, with the
// real view on it: each change of the notes reaches the view as the smallest fitting signal.
class NoteListModelTest : public QObject {
    Q_OBJECT

private slots:
    // Expected rows hold the Vietnamese marker; a test that switches the language has to switch it
    // back.
    void initTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }

    // A conflict copy holds its note's title: its row says it is the copy, in the interface
    // language, whichever language named the file. Names that only look alike are plain notes.
    void conflictCopyRowSaysSo_data()
    {
        QTest::addColumn<QString>("name");
        // The language of the interface, not of the file name: the two are varied apart from each
        // other.
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("row");
        QTest::newRow("the note itself") << "a.md" << false << "Mua sữa";
        QTest::newRow("its copy") << "a (xung đột).md" << false << "Mua sữa (xung đột)";
        // The number tells files apart and is left out of the row.
        QTest::newRow("a numbered copy") << "a (xung đột) 2.md" << false << "Mua sữa (xung đột)";
        // The English marker and the capital extension are both recognized, yet the row speaks
        // Vietnamese like the interface.
        QTest::newRow("a copy named in English")
            << "a (conflict).MD" << false << "Mua sữa (xung đột)";
        QTest::newRow("English interface") << "a (xung đột).md" << true << "Mua sữa (conflict)";
        QTest::newRow("marker not at the end") << "a (xung đột) b.md" << false << "Mua sữa";
        QTest::newRow("marker without its space") << "a(xung đột).md" << false << "Mua sữa";
    }

    void conflictCopyRowSaysSo()
    {
        QFETCH(QString, name);
        QFETCH(bool, english);
        Lang::shared().setChoice(english ? AppLanguage::En : AppLanguage::Vi);
        // QCOMPARE returns from the function when it fails, so the language is put back by a guard
        // and not by a last line.
        const auto restore = qScopeGuard([] { Lang::shared().setChoice(AppLanguage::Vi); });
        const QString folder = TestEnvironment::instance().makeFolder("conflict-row");
        // Each case has the same text, so whatever differs between the rows comes from the file
        // name alone.
        ViewFixture::writeFile(folder + "/" + name, "Mua sữa\ntrứng");
        NoteStore store(folder);
        // No view is needed here: the model is made straight on a store that has read the one
        // file.
        NoteListModel model(store);
        QCOMPARE(model.rowCount(), 1);
        QFETCH(QString, row);
        const QModelIndex index = model.index(0);
        QCOMPARE(index.data(Qt::AccessibleTextRole).toString(), row);
        // The marker belongs to the accessible text only. The title stays as written, and the copy
        // is told by its own role.
        QCOMPARE(index.data(NoteListModel::TitleRole).toString(), QStringLiteral("Mua sữa"));
        // The expected flag follows from the expected row: a row that is just the title means a
        // plain note.
        QCOMPARE(index.data(NoteListModel::ConflictRole).toBool(), row != "Mua sữa");
    }

    // The actions are stored here and run later by changes(), once the query is set and the signal
    // spies listen. That is why they take the fixture as an argument and look up rows themselves.
    void changes_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<Action>("action");
        QTest::addColumn<Change>("change");
        QTest::addColumn<int>("row"); // the inserted or removed row

        QTest::newRow("new note") << QString()
                                  << Action([](ViewFixture &f) { QVERIFY(f.store().create()); })
                                  << Change::Inserted << 0;
        QTest::newRow("delete the top")
            << QString() << Action([](ViewFixture &f) { f.store().deleteNote(pathOfRow(f, 0)); })
            << Change::Removed << 0;
        QTest::newRow("delete in the middle")
            << QString() << Action([](ViewFixture &f) { f.store().deleteNote(pathOfRow(f, 2)); })
            << Change::Removed << 2;
        QTest::newRow("delete the last")
            << QString() << Action([](ViewFixture &f) { f.store().deleteNote(pathOfRow(f, 3)); })
            << Change::Removed << 3;
        // "b" finds "Bánh mì" and "Bơ", so the row removed is 1, though the note is third in the
        // store.
        QTest::newRow("delete a found note") << QStringLiteral("b") << Action([](ViewFixture &f) {
            f.store().deleteNote(pathOfRow(f, 1));
        }) << Change::Removed << 1;
        // The search shows two notes, and "Cà phê bơ" joins them. An edit in the store leaves the
        // note at its place, last of the four, so it comes in below the others at row 2.
        QTest::newRow("typing brings a note in")
            << QStringLiteral("b") << Action([](ViewFixture &f) {
                   f.store().update(f.notePath(QStringLiteral("note-3.md")),
                                    QStringLiteral("Cà phê bơ"));
               })
            << Change::Inserted << 2;
        // "Mì" has no "b" any more, so the first found note leaves and "Bơ" moves up.
        QTest::newRow("typing takes a note out")
            << QStringLiteral("b") << Action([](ViewFixture &f) {
                   f.store().update(f.notePath(QStringLiteral("note-1.md")), QStringLiteral("Mì"));
               })
            << Change::Removed << 0;
        // Search ignores accents and case: "banh" finds "Bánh mì" at row 0 and then "BÁNH", which
        // enters behind it at row 1.
        QTest::newRow("typing without accents brings a note in")
            << QStringLiteral("banh") << Action([](ViewFixture &f) {
                   f.store().update(f.notePath(QStringLiteral("note-3.md")),
                                    QStringLiteral("BÁNH"));
               })
            << Change::Inserted << 1;
        // A new query may replace the whole list, so a reset is expected. The row of -1 is not
        // looked at for a reset.
        QTest::newRow("search") << QString() << Action([](ViewFixture &f) {
            f.view().model()->setQuery(QStringLiteral("b"));
        }) << Change::Reset << -1;
        // The number of notes stays the same, but a reload that finds a file changed is not
        // narrowed down to one row.
        QTest::newRow("reload, same notes") << QString() << Action([](ViewFixture &f) {
            ViewFixture::writeFile(f.notePath(QStringLiteral("note-2.md")), "Bơ đậu phộng");
            f.store().reload();
        }) << Change::Reset << -1;
        // Two new files arrive in one reload and give one reset, not two insertions.
        QTest::newRow("reload, two files more") << QString() << Action([](ViewFixture &f) {
            addFile(f, QStringLiteral("x.md"), QStringLiteral("X"));
            addFile(f, QStringLiteral("y.md"), QStringLiteral("Y"));
            f.store().reload();
        }) << Change::Reset << -1;
        // One file more is one row more, whoever made it.
        QTest::newRow("reload, one file more") << QString() << Action([](ViewFixture &f) {
            // The file is newer than the four notes, so its row is the top one.
            addFile(f, QStringLiteral("x.md"), QStringLiteral("X"));
            f.store().reload();
        }) << Change::Inserted << 0;
    }

    void changes()
    {
        QFETCH(QString, query);
        QFETCH(Action, action);
        QFETCH(Change, change);
        QFETCH(int, row);

        // The data tag in the name gives each case a folder of its own.
        ViewFixture fixture(QStringLiteral("changes-") + QTest::currentDataTag(), fourNotes);
        NoteListModel *model = fixture.view().model();
        // Checks the model after each of its signals and aborts the program on a broken rule, so a
        // fault shows up at the signal that caused it.
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        QVERIFY(fixture.showActive());
        // Set through the field, as a user would. The comparison below does not wait, so the query
        // has to reach the model within this call.
        fixture.view().searchField()->setText(query);
        QCOMPARE(model->query(), query);

        // The spies are made after the query is set; otherwise the reset it causes would be
        // counted as the action's.
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        action(fixture);
        // A QVERIFY that fails inside an action returns from the lambda only, so the test has to
        // stop itself here.
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(reset.count(), change == Change::Reset ? 1 : 0);
        QCOMPARE(moved.count(), 0);
        // For a removal the spy on removed rows must hold the one signal and the spy on inserted
        // rows must stay empty; for an insertion it is the other way round.
        QSignalSpy &rows = change == Change::Removed ? removed : inserted;
        QSignalSpy &none = change == Change::Removed ? inserted : removed;
        QCOMPARE(none.count(), 0);
        if (change != Change::Reset) {
            QCOMPARE(rows.count(), 1);
            // Arguments 1 and 2 are the first and last row of the range. Both being the expected
            // row means that exactly one row came or went.
            QCOMPARE(rows.first().at(1).toInt(), row);
            QCOMPARE(rows.first().at(2).toInt(), row);
        }

        // The rows are the store's notes that the search finds, in its order.
        QStringList expected;
        // The store's own search is the reference, so an insertion at the wrong row fails here
        // even if the signals agreed with each other.
        for (const Note &note : fixture.store().filtered(model->query()))
            expected << note.path;
        QStringList ids;
        for (int i = 0; i < model->rowCount(); ++i) {
            ids << model->idAt(i);
            // idAt() and rowOf() have to be each other's inverse for every row shown.
            QCOMPARE(model->rowOf(ids.last()), i);
            QCOMPARE(model->index(i).data(NoteListModel::IdRole).toString(), ids.last());
        }
        QCOMPARE(ids, expected);

        // The highlight is the store's selection.
        const std::optional<QString> &selected = fixture.store().selectedID();
        // No row is highlighted when nothing is selected, or when the selected note is not among
        // the rows found; both give a negative row here.
        const int selectedRow = selected ? model->rowOf(*selected) : -1;
        const QModelIndexList highlighted = fixture.view().list()->selectionModel()->selectedRows();
        QCOMPARE(highlighted.size(), selectedRow >= 0 ? 1 : 0);
        if (selectedRow >= 0)
            QCOMPARE(highlighted.first().row(), selectedRow);
    }

    // Between a change of the store's list and the model hearing of it, each note is still found
    // at the row that shows it (by its path), never at a position that names another note now.
    void rowsAreFoundByPathWhileTheListChanges_data()
    {
        QTest::addColumn<Action>("action");
        QTest::newRow("new note") << Action([](ViewFixture &f) { QVERIFY(f.store().create()); });
        QTest::newRow("delete the top")
            << Action([](ViewFixture &f) { f.store().deleteNote(pathOfRow(f, 0)); });
        QTest::newRow("reload, one file more") << Action([](ViewFixture &f) {
            addFile(f, QStringLiteral("x.md"), QStringLiteral("X"));
            f.store().reload();
        });
    }
    // The lambda below sees the store already changed and the model not yet told. It asks for the
    // rows the notes had before the change, which are still the ones on screen.
    void rowsAreFoundByPathWhileTheListChanges()
    {
        QFETCH(Action, action);
        ViewFixture fixture(QStringLiteral("by-path-") + QTest::currentDataTag(), fourNotes);
        NoteStore &store = fixture.store();
        std::unique_ptr<NoteListModel> model;
        QStringList shown;
        // Counts the comparisons that passed. A failed QCOMPARE leaves only the lambda, and a
        // lambda that never ran would fail nothing, so the count is checked at the end.
        int looked = 0;
        // Declared after the model, so destroyed before it: the connection is cut while everything
        // the lambda refers to still exists.
        QObject context;
        // Connected before the model is made: runs before the model's own update.
        connect(&store, &NoteStore::notesChanged, &context, [&] {
            for (int row = 0; row < shown.size(); ++row) {
                // The deleted note has no place in the store any more, so there is no row to ask
                // for.
                if (store.indexOf(shown.at(row)) < 0)
                    continue;
                // After a new note, the store holds the old top note at position 1, but the model
                // still shows it in row 0, and 0 is the right answer.
                QCOMPARE(model->rowOf(shown.at(row)), row);
                ++looked;
            }
        });
        // A second model on the fixture's store, apart from the view's. Slots run in the order
        // they were connected, so it hears of a change after the lambda.
        model = std::make_unique<NoteListModel>(store);
        for (int row = 0; row < model->rowCount(); ++row)
            shown << model->idAt(row);
        QCOMPARE(shown.size(), fourNotes.size());
        action(fixture);
        // Four notes were shown. All four are looked up when a note is added, three when the top
        // one is deleted. The exact number also means that the lambda went through the rows once.
        QCOMPARE(looked, 3 + (QTest::currentDataTag() == QByteArray("delete the top") ? 0 : 1));
    }

    // Typing repaints the row only when what it shows changes: the title, the preview or the
    // minute of the time. The rest of the list is never touched.
    void typingRepaintsOnlyWhatItShows_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("shown");
        // The preview is the second line here, so a third line changes nothing in the row.
        QTest::newRow("below the preview") << "Bánh mì\nngon\nthêm một dòng" << false;
        // Empty lines are skipped on the way to the preview: "ngon" is still what the row shows.
        QTest::newRow("only line breaks") << "Bánh mì\n\nngon\n" << false;
        QTest::newRow("title") << "Bánh mì nóng\nngon" << true;
        QTest::newRow("preview") << "Bánh mì\nrất ngon" << true;
        QTest::newRow("preview gone") << "Bánh mì" << true;
    }

    void typingRepaintsOnlyWhatItShows()
    {
        QFETCH(QString, typed);
        QFETCH(bool, shown);
        ViewFixture fixture(QStringLiteral("typing-") + QTest::currentDataTag(), fourNotes);
        NoteListModel *model = fixture.view().model();
        QVERIFY(fixture.showActive());
        // Row 1 is "Bánh mì". An edit in the store does not move a note, so the test can go on
        // using row 1 throughout.
        const QString path = pathOfRow(fixture, 1);
        fixture.store().setSelectedID(path);
        // Gives the note a preview to compare with, before the spy exists, so that this repaint is
        // not counted.
        fixture.store().update(path, QStringLiteral("Bánh mì\nngon"));

        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        // The time shown has minutes: when one ends between the two edits, try again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Drops the signals of a failed attempt, including those from putting the old text
            // back.
            changed.clear();
            const QString before = model->index(1).data(NoteListModel::DateTextRole).toString();
            fixture.store().update(path, typed);
            // The same time text before and after means that no minute ended in between, so what
            // was counted comes from the typing alone. Otherwise the old text is put back for
            // another try.
            if (model->index(1).data(NoteListModel::DateTextRole).toString() == before)
                break;
            fixture.store().update(path, QStringLiteral("Bánh mì\nngon"));
        }
        QCOMPARE(changed.count(), shown ? 1 : 0);
        if (shown) {
            // Top left and bottom right are the same index, so the repaint covers this row and no
            // neighbour.
            QCOMPARE(changed.first().at(0).toModelIndex(), model->index(1));
            QCOMPARE(changed.first().at(1).toModelIndex(), model->index(1));
        }
        QCOMPARE(model->index(1).data(NoteListModel::TitleRole).toString(),
                 Note(path, typed, {}).title());
    }

    // With a search, a keystroke in the editor looks at the note typed in and at no other.
    void typingLooksOnlyAtTheTypedNote_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        // Two notes are found at first. "Bánh bao" is typed into a note that was not found, which
        // makes three.
        QTest::newRow("comes in") << QStringLiteral("Bánh bao") << 3;
        // Typed into "Bánh mì" instead, which leaves only "Bánh cuốn".
        QTest::newRow("goes out") << QStringLiteral("Mì") << 1;
        QTest::newRow("stays out") << QStringLiteral("Trà") << 2;
    }
    void typingLooksOnlyAtTheTypedNote()
    {
        QFETCH(QString, text);
        QFETCH(int, rows);
        QStringList texts = fourNotes;
        // Forty notes that the search does not find. With them, going through the whole list again
        // would compare 45 notes where one is enough.
        for (int i = 0; i < 40; ++i)
            texts << QStringLiteral("Phở %1").arg(i);
        // The oldest note is a found one, so it has to stay the last row whatever is typed above
        // it.
        texts << QStringLiteral("Bánh cuốn");
        ViewFixture fixture(QStringLiteral("typing-") + QTest::currentDataTag(), texts);
        NoteListModel *model = fixture.view().model();
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        fixture.view().searchField()->setText(QStringLiteral("banh"));
        QCOMPARE(model->rowCount(), 2);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        const QString last = model->idAt(1);
        // The counter only grows, so the cost of the edit is the difference between two readings;
        // the search above has already added to it.
        const qsizetype before = fixture.store().searchIndex().notesCompared();
        // "goes out" needs a note that is found already, note-1 with "Bánh mì". The other cases
        // type into note-3, "Cà phê", which is not found at first.
        const QString typedIn =
            fixture.notePath(text == QStringLiteral("Mì") ? QStringLiteral("note-1.md")
                                                          : QStringLiteral("note-3.md"));
        fixture.store().update(typedIn, text);
        QCOMPARE(fixture.store().searchIndex().notesCompared() - before, 1);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(model->rowCount(), rows);
        QCOMPARE(model->idAt(rows - 1), last); // the other found note kept its place at the end
        QCOMPARE(model->rowOf(typedIn) >= 0, text.startsWith(QStringLiteral("Bánh")));
    }

    // Another program changes one note: its row moves to the note's new place (one move, no
    // reset), shows the new text, and the highlight and the scrolling stay on it.
    void outsideChangeMovesOneRow_data()
    {
        // Note i starts out i hours older than the newest, so without a search its number is also
        // its row.
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("from");       // the note's position, newest first
        QTest::addColumn<int>("hoursOlder"); // its new time, against the newest note's
        QTest::addColumn<int>("row");        // the row it shows in then
        QTest::addColumn<bool>("hidden");    // the change comes while the popup is closed
        // One hour newer than the newest note puts it on top.
        QTest::newRow("bottom to top") << QString() << 29 << -1 << 0 << false;
        QTest::newRow("top to bottom") << QString() << 0 << 40 << 29 << false;
        QTest::newRow("middle, stays") << QString() << 12 << 12 << 12 << false;
        // Equal times are ordered by path, compared as text: "note-20.md" comes before
        // "note-3.md", so the note takes row 3 and pushes note 3 down.
        QTest::newRow("same time as another, path first") << QString() << 20 << 3 << 3 << false;
        // Here the path comes after: "note-13.md" sorts before "note-2.md". Note 13 goes up to row
        // 12 when note 2 leaves its place, and note 2 lands behind it at row 13.
        QTest::newRow("same time as another, path after") << QString() << 2 << 13 << 13 << false;
        // The same time as note 9, and "note-10.md" sorts before "note-9.md", so the two change
        // places.
        QTest::newRow("one place up") << QString() << 10 << 9 << 9 << false;
        // Notes 0, 5, 10, … hold "bánh": rows 0, 1, 2, … of the search.
        QTest::newRow("found, bottom to top") << QStringLiteral("banh") << 25 << -1 << 0 << false;
        // At 12 hours the note is older than notes 5 and 10 and newer than 15, 20 and 25, which
        // makes it row 2 among those found.
        QTest::newRow("found, to between others")
            << QStringLiteral("banh") << 0 << 12 << 2 << false;
        QTest::newRow("found, stays") << QStringLiteral("banh") << 15 << 15 << 3 << false;
        // Scrolled to when the popup opens again.
        QTest::newRow("closed, top to bottom") << QString() << 0 << 40 << 29 << true;
        QTest::newRow("closed, bottom to top") << QString() << 29 << -1 << 0 << true;
    }

    void outsideChangeMovesOneRow()
    {
        QFETCH(QString, query);
        QFETCH(int, from);
        QFETCH(int, hoursOlder);
        QFETCH(int, row);
        QFETCH(bool, hidden);
        QStringList texts;
        for (int i = 0; i < 30; ++i)
            texts << (i % 5 == 0 ? QStringLiteral("Bánh %1") : QStringLiteral("Trà %1")).arg(i);
        // A fixed time in UTC: the order must not depend on when or where the test runs.
        const QDateTime newest(QDate(2024, 5, 3), QTime(14, 5), Qt::UTC);
        ViewFixture fixture(QStringLiteral("moves-") + QTest::currentDataTag(), texts, newest);
        NoteStore &store = fixture.store();
        NoteListModel *model = fixture.view().model();
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        QVERIFY(fixture.showActive());
        fixture.view().searchField()->setText(query);
        QTRY_COMPARE(model->query(), query);
        const QString path = fixture.notePath(QStringLiteral("note-%1.md").arg(from));
        store.setSelectedID(path);
        QListView *list = fixture.view().list();
        // True when the note is the current row, is selected, and lies at least partly inside the
        // visible part of the list. The view keeps these three apart, so each is asked for.
        const auto showsSelected = [&] {
            const QModelIndex current = list->currentIndex();
            return current.isValid() && current.data(NoteListModel::IdRole).toString() == path &&
                   list->selectionModel()->isSelected(current) &&
                   list->viewport()->rect().intersects(list->visualRect(current));
        };
        QVERIFY(showsSelected());
        // Hidden only after the row was seen on screen, so that the later check tells whether
        // opening the view scrolls to the new place.
        if (hidden)
            fixture.view().hide();

        QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        // The new text begins with the same word as the old one, so the note stays in the search,
        // or out of it, and the change is only one of place and text.
        const QString text =
            (from % 5 == 0 ? QStringLiteral("Bánh mới") : QStringLiteral("Trà mới"));
        ViewFixture::writeFile(path, text.toUtf8());
        // Set after the writing, which would otherwise leave the current time on the file.
        TestFiles::setModified(path, newest.addSecs(-3600 * hoursOlder).toSecsSinceEpoch());
        // Names just the one file, as a report of a change in the folder would; the store needs no
        // full reload for it.
        QVERIFY(store.refreshNames({QFileInfo(path).fileName().toStdString()}));

        QCOMPARE(reset.count(), 0);
        QCOMPARE(model->rowOf(path), row);
        // The old row is the note's number, or a fifth of it under the search: note 15 was in row
        // 3. A note that stays in its row must cause no move, any other exactly one.
        QCOMPARE(moved.count(), model->rowOf(path) == (query.isEmpty() ? from : from / 5) ? 0 : 1);
        // The text is new in each case, so the row is repainted even when it does not move.
        QVERIFY(!changed.isEmpty());
        QCOMPARE(model->index(row).data(NoteListModel::TitleRole).toString(), text);
        QStringList expected;
        for (const Note &note : store.filtered(query))
            expected << note.path;
        QStringList ids;
        for (int i = 0; i < model->rowCount(); ++i) {
            ids << model->idAt(i);
            QCOMPARE(model->rowOf(ids.last()), i);
        }
        QCOMPARE(ids, expected);
        QCOMPARE(store.selectedID().value_or(QString()), path);
        if (hidden)
            QVERIFY(fixture.showActive());
        // After the move, and for the closed cases after opening again, the same note is current,
        // selected and in sight.
        QVERIFY(showsSelected());
        QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
    }

    // A longer run of everything at once, under the tester.
    void mixedRun()
    {
        ViewFixture fixture(QStringLiteral("mixed"), fourNotes);
        NoteListModel *model = fixture.view().model();
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        QVERIFY(fixture.showActive());
        for (int i = 0; i < 3; ++i)
            QVERIFY(fixture.store().create(QStringLiteral("Bánh %1").arg(i)));
        // The four notes of the fixture and the three just made.
        QCOMPARE(model->rowCount(), 7);
        fixture.view().searchField()->setText(QStringLiteral("banh"));
        // "banh" finds the three new notes and "Bánh mì".
        QCOMPARE(model->rowCount(), 4);
        fixture.store().deleteNote(model->idAt(1));
        QCOMPARE(model->rowCount(), 3);
        // Takes a note out of the search without deleting it: the rows go from three to two, but
        // the store keeps its six notes.
        fixture.store().update(model->idAt(0), QStringLiteral("Trà"));
        QCOMPARE(model->rowCount(), 2);
        fixture.view().searchField()->clear();
        // Seven notes less the one deleted; the one renamed to "Trà" is back in the list.
        QCOMPARE(model->rowCount(), 6);
        fixture.store().deleteNote(model->idAt(5));
        // Reads the folder again, so the count below also tells that the two deleted notes do not
        // come back from their files.
        fixture.store().reload();
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(model->index(0).data(NoteListModel::TitleRole).toString(),
                 QStringLiteral("Bánh 2"));
    }
};

// The model is tested with a real view on it, and widgets need a QApplication.
QUILLON_TEST_MAIN_WITH(QApplication, NoteListModelTest)
#include "NoteListModelTest.moc"
