// SPDX-License-Identifier: GPL-3.0-or-later
// Search on a generated notes folder, typed letter by letter: through the store, through the
// real search field of the notes view (key event until the list has repainted), and the first
// keystroke after a load. The floor is memmem of the folded query over the notes folded to UTF-8
// with the app's own folding (made once, untimed), so it does the same matching work: like the
// store, it looks again only at the matches of the letters typed before and splits a scan of
// many notes over as many threads. The kernel rows set the store's byte search beside memmem
// and one memchr pass over the same bytes, one thread, every note.
#include "BenchHome.h"
#include "BenchNotes.h"
#include "BusyStretch.h"
#include "CorpusFolder.h"
#include "Floors.h"
#include "Rows.h"
#include "ViewTools.h"
#include "store/ByteSearch.h"
#include "store/NoteStore.h"
#include "store/SearchIndex.h"
#include "store/SearchKey.h"
#include "ui/NoteListModel.h"
#include "ui/NotesView.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>

#include <algorithm>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <numeric>

namespace {

// Typed one letter at a time: each step of a row is one keystroke.
struct Keystroke {
    QChar letter;
    bool firstOfQuery = false;
    QString typedSoFar;
    std::string folded;
};

std::vector<Keystroke> keystrokes()
{
    std::vector<Keystroke> all;
    for (const QString &query : {QStringLiteral("thoi tiet"), QStringLiteral("ca phe sua"),
                                 QStringLiteral("Đà Nẵng"), QStringLiteral("xyzzy")}) {
        for (qsizetype i = 0; i < query.size(); ++i) {
            const QString typed = query.left(i + 1);
            all.push_back({query.at(i), i == 0, typed, BenchNotes::foldedQuery(typed)});
        }
    }
    return all;
}

int roundsFor(int notes)
{
    return Rows::rounds(notes >= 50000 ? 5 : notes >= 10000 ? 9 : 21);
}

// The floor side of a keystroke row; found[step] keeps its match counts for the check. A
// keystroke that extends the query looks only at the notes the last one found, as the store's
// search does, on as many threads (as many as it takes when it folds keys itself, `folding`:
// the first search after a load).
Rows::Side floorSide(const std::vector<std::string> &folded, const std::vector<Keystroke> &keys,
                     std::vector<size_t> &found, bool folding = false)
{
    std::vector<int> every(folded.size());
    std::iota(every.begin(), every.end(), 0);
    auto last = std::make_shared<std::vector<int>>();
    return {"baseline", {}, [&folded, &keys, &found, every, last, folding](int step) {
                const Keystroke &key = keys[size_t(step)];
                const std::vector<int> &among = key.firstOfQuery ? every : *last;
                const int parts = SearchIndex::partsFor(qsizetype(among.size()), folding);
                *last = Floors::containingAmong(folded, key.folded, among, parts);
                found[size_t(step)] = last->size();
            }};
}

size_t countWithKernel(const std::vector<std::string> &folded, const std::string &needle)
{
    size_t found = 0;
    for (const std::string &text : folded)
        found += ByteSearch::find(text.data(), text.size(), needle.data(), needle.size()) ? 1 : 0;
    return found;
}

// The store's byte search alone (the kernel find() chooses, or the one named) against memmem
// and against one memchr pass over the same bytes: every keystroke's query over every note, one
// thread, so that only the kernels differ.
void kernelKeystrokes(const std::vector<std::string> &folded, int notes, const char *operation,
                      ByteSearch::Kernel kernel)
{
    if (!ByteSearch::supported(kernel))
        return;
    const ByteSearch::Kernel before = ByteSearch::current();
    ByteSearch::use(kernel);
    const std::vector<Keystroke> keys = keystrokes();
    std::vector<size_t> ours(keys.size()), floor(keys.size());
    size_t unexpected = 0;
    Rows::measure(operation, notes,
                  {{"ours",
                    {},
                    [&](int step) {
        ours[size_t(step)] = countWithKernel(folded, keys[size_t(step)].folded);
                    }},
                   {"baseline",
                    {},
                    [&](int step) {
        floor[size_t(step)] = Floors::containing(folded, keys[size_t(step)].folded).size();
                    }},
                  {"baseline-memchr", {}, [&](int) { unexpected += Floors::passOver(folded); }}},
        roundsFor(notes), int(keys.size()));
    ByteSearch::use(before);
    if (ours != floor)
        Rows::fail(operation, "the kernel and memmem found different numbers of notes");
    if (unexpected != 0)
        Rows::fail(operation, "the folded notes hold bytes that UTF-8 never holds");
}

void compare(const char *operation, const std::vector<size_t> &ours,
             const std::vector<size_t> &floor)
{
    if (ours != floor)
        Rows::fail(operation, "ours and the floor found different numbers of notes");
}

// One sample per round of each step, in ms.
using Samples = std::vector<std::vector<double>>;

// The side, the longest stretch its run kept this thread busy also put in samples (the whole of
// a floor, which runs on this thread).
Rows::Side timedOnThisThread(Rows::Side side, BusyStretch &busy, Samples &samples)
{
    side.run = [run = side.run, &busy, &samples](int step) {
        busy.restart();
        run(step);
        samples[size_t(step)].push_back(busy.longest());
    };
    return side;
}

// The main thread's longest busy stretch in each keystroke, beside the floor's whole keystroke.
void reportStalls(const std::string &operation, int notes, const Samples &ours,
                  const Samples &floor)
{
    Rows::report(operation, notes, "ours", ours);
    Rows::report(operation, notes, "baseline", floor);
}

void storeKeystrokes(NoteStore &store, const std::vector<std::string> &folded, int notes)
{
    const std::vector<Keystroke> keys = keystrokes();
    std::vector<size_t> ours(keys.size()), floor(keys.size());
    store.filteredRows(QStringLiteral("a")); // keys built: a later keystroke, not the first
    Rows::measure("search keystroke in store", notes,
                  {{"ours",
                    {},
                    [&](int step) {
        ours[size_t(step)] = size_t(store.filteredRows(keys[size_t(step)].typedSoFar).size());
                    }},
                   floorSide(folded, keys, floor)},
                  roundsFor(notes), int(keys.size()));
    compare("search keystroke in store", ours, floor);
}

// Waits until the list shows the answer for what the field holds and has been painted since
// `before` paints; false after ten seconds.
// Until the list has repainted with the whole answer to the field's text, or with its first
// screen of rows only when `firstScreen`.
bool showsTheField(NotesView &view, const ViewTools::PaintCounter &paints, int before,
                   bool firstScreen = false)
{
    return ViewTools::sleepUntil([&] {
        return view.model()->query() == view.searchField()->text() &&
               (firstScreen || !view.model()->isSearching()) && paints.count() > before;
    });
}

// A key event to the real field, until the list's viewport has repainted with the rows of the
// text typed so far (a large search answers from the store's search thread). The CPU column is
// the main thread's: what the interface spent on the keystroke.
void fieldKeystrokes(NoteStore &store, const std::vector<std::string> &folded, int notes)
{
    const std::vector<Keystroke> keys = keystrokes();
    std::vector<size_t> ours(keys.size()), floor(keys.size());
    store.filteredRows(QStringLiteral("a")); // keys built, also when the store row did not run
    NotesView view(store);
    view.resize(620, 440);
    if (!ViewTools::showExposed(&view)) {
        Rows::fail("search keystroke in field", "the view was never exposed");
        return;
    }
    QLineEdit *field = view.searchField();
    NoteListModel *model = view.model();
    field->setFocus();
    const ViewTools::PaintCounter paints(view.list()->viewport());
    bool painted = true;
    const auto settle = [&](int before) {
        painted = showsTheField(view, paints, before) && painted;
    };
    BusyStretch busy;
    Samples oursStalls(keys.size()), floorStalls(keys.size());
    Rows::Side oursSide{"ours",
                        [&](int step) {
        if (keys[size_t(step)].firstOfQuery && !field->text().isEmpty()) {
            const int before = paints.count();
            field->clear();
            settle(before);
        }
                        },
                        [&](int step) {
        const int before = paints.count();
        busy.restart();
        ViewTools::type(field, keys[size_t(step)].letter);
        settle(before);
        oursStalls[size_t(step)].push_back(busy.longest());
        ours[size_t(step)] = size_t(model->rowCount());
    }};
    oursSide.cpuOfThisThread = true;
    Rows::measure("search keystroke in field", notes,
                  {oursSide, timedOnThisThread(floorSide(folded, keys, floor), busy, floorStalls)},
                  roundsFor(notes), int(keys.size()));
    reportStalls("main thread stall in field", notes, oursStalls, floorStalls);
    if (!painted)
        Rows::fail("search keystroke in field", "a keystroke was never painted");
    compare("search keystroke in field", ours, floor);
}

// The first search after the store loaded the folder: every note's key is made then.
void firstKeystroke(const QString &folder, const std::vector<std::string> &folded, int notes)
{
    std::unique_ptr<NoteStore> store;
    const std::vector<Keystroke> keys = keystrokes();
    std::vector<size_t> ours(1), floor(1);
    Rows::measure("first search keystroke", notes,
                  {{"ours",
                    [&](int) {
        store.reset();
        ::malloc_trim(0);
        store = std::make_unique<NoteStore>(folder);
                    },
                    [&](int) { ours[0] = size_t(store->filteredRows(keys[0].typedSoFar).size()); }},
                   floorSide(folded, keys, floor, true)},
                  Rows::rounds(notes >= 50000   ? 3
                               : notes >= 10000 ? 5
                                                : 11));
    compare("first search keystroke", ours, floor);
}

// The notes folded in list order (newest first), with the app's own folding, made once.
std::vector<std::string> foldedInListOrder(const QString &folder)
{
    std::vector<std::string> folded;
    const NoteStore store(folder);
    for (const Note &note : store.notes())
        folded.push_back(SearchKey(note.text).bytes().toStdString());
    return folded;
}

// The first screen's floor: memmem over the folded notes from the top of the list until a
// screenful of them holds the query (what the first part of the store's scan does, one thread).
size_t firstScreenFloor(const std::vector<std::string> &folded, const std::string &needle)
{
    size_t found = 0;
    for (const std::string &text : folded) {
        if (::memmem(text.data(), text.size(), needle.data(), needle.size()) &&
            ++found == size_t(NoteStore::firstRowsCount))
            break;
    }
    return found;
}

// The same through the real field of a view made with the store: a key event until the list
// shows the answer, painted (or only its first screen of rows, beside the floor of that). The CPU
// column is the main thread's.
void firstFieldKeystroke(const QString &folder, const std::vector<std::string> &folded, int notes,
                         bool firstScreen)
{
    const char *operation =
        firstScreen ? "first search screen in field" : "first search keystroke in field";
    // The view goes before the store it shows.
    std::unique_ptr<NoteStore> store;
    std::unique_ptr<NotesView> view;
    std::unique_ptr<ViewTools::PaintCounter> paints;
    const std::vector<Keystroke> keys = keystrokes();
    std::vector<size_t> ours(1), floor(1);
    bool painted = true;
    BusyStretch busy;
    Samples oursStalls(1), floorStalls(1);
    Rows::Side oursSide{"ours",
                        [&](int) {
        paints.reset();
        view.reset();
        store.reset();
        ::malloc_trim(0);
        store = std::make_unique<NoteStore>(folder);
        view = std::make_unique<NotesView>(*store);
        view->resize(620, 440);
        painted = ViewTools::showExposed(view.get()) && painted;
        view->searchField()->setFocus();
        paints = std::make_unique<ViewTools::PaintCounter>(view->list()->viewport());
                        },
                        [&](int) {
        const int before = paints->count();
        busy.restart();
        ViewTools::type(view->searchField(), keys[0].letter);
        painted = showsTheField(*view, *paints, before, firstScreen) && painted;
        oursStalls[0].push_back(busy.longest());
        const size_t rows = size_t(view->model()->rowCount());
        ours[0] = firstScreen ? std::min(rows, size_t(NoteStore::firstRowsCount)) : rows;
    }};
    oursSide.cpuOfThisThread = true;
    const std::vector<std::string> listOrder =
        firstScreen ? foldedInListOrder(folder) : std::vector<std::string>();
    const Rows::Side floorOfScreen{
        "baseline", {}, [&](int) { floor[0] = firstScreenFloor(listOrder, keys[0].folded); }};
    const Rows::Side floorSideOf = timedOnThisThread(
        firstScreen ? floorOfScreen : floorSide(folded, keys, floor, true), busy, floorStalls);
    Rows::measure(operation, notes, {oursSide, floorSideOf},
                  Rows::rounds(notes >= 50000   ? 3
                               : notes >= 10000 ? 5
                                                : 11));
    if (!firstScreen)
        reportStalls("main thread stall in first field keystroke", notes, oursStalls, floorStalls);
    if (!painted)
        Rows::fail(operation, "the keystroke was never painted");
    compare(operation, ours, floor);
}

void runAll()
{
    for (int notes : Rows::counts({1000, 10000, 50000})) {
        const QString folder = CorpusFolder::cached(notes);
        const std::vector<std::string> folded = BenchNotes::foldedNotes(folder);
        if (Rows::wanted("search kernel"))
            kernelKeystrokes(folded, notes, "search kernel", ByteSearch::current());
        if (Rows::wanted("search kernel sse2"))
            kernelKeystrokes(folded, notes, "search kernel sse2", ByteSearch::Kernel::Sse2);
        if (Rows::wanted("first search keystroke"))
            firstKeystroke(folder, folded, notes);
        if (Rows::wanted("first search keystroke in field"))
            firstFieldKeystroke(folder, folded, notes, false);
        if (Rows::wanted("first search screen in field"))
            firstFieldKeystroke(folder, folded, notes, true);
        NoteStore store(folder);
        if (Rows::wanted("search keystroke in store"))
            storeKeystrokes(store, folded, notes);
        if (Rows::wanted("search keystroke in field"))
            fieldKeystrokes(store, folded, notes);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return BenchHome::runRows<QApplication>(argc, argv, runAll);
}
