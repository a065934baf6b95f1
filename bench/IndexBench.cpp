// SPDX-License-Identifier: GPL-3.0-or-later
// The saved note index: loading it, and loading it together with the list+stat that decides
// which notes it answers (what a start does before it can show the list), beside a list+stat of
// the same folder, the least a start that trusts no saved state more than the folder costs; and
// the same with the index loaded on a thread of its own while the folder is listed and stated.
// Then the store's start from the index (until its list can be shown) beside the list+stat, and
// the background read of the bodies that follows it beside a list+read of the folder, with the
// CPU of the interface's thread (the batches of bodies it takes in) as its CPU column.
#include "BenchHome.h"
#include "CorpusFolder.h"
#include "Floors.h"
#include "Rows.h"
#include "store/NoteIndexCache.h"
#include "store/NoteStore.h"

#include <QCoreApplication>
#include <QFile>

#include <memory>
#include <optional>
#include <thread>

namespace {

int roundsFor(int notes)
{
    return Rows::rounds(notes >= 50000 ? 9 : 21);
}

// Reads every note of the folder once (untimed) and saves its index. How many notes it holds.
size_t saveIndex(const QString &folder)
{
    const FolderScan::Folder open(folder);
    std::vector<FolderScan::Entry> listed = open.scan({}).all();
    std::vector<NoteIndexCache::Entry> entries;
    entries.reserve(listed.size());
    for (FolderScan::Entry &entry : listed) {
        const NoteFiles::ReadResult read = open.read(entry.name);
        if (read.text && read.stamp)
            entries.push_back(NoteIndexCache::Entry::of(entry.name, *read.text, *read.stamp));
    }
    QString error;
    if (!NoteIndexCache::save(folder, entries, &error))
        Rows::fail("index load", "cannot save the index: " + error.toStdString());
    return entries.size();
}

// What a start looks at before it can show the list: every note entry and its state.
std::vector<FolderScan::Entry> listAndStat(const QString &folder)
{
    bool linked = false;
    return NoteIndexCache::listAndStat(FolderScan::Folder(folder), linked);
}

size_t answeredBy(const std::optional<NoteIndexCache> &index, const QString &folder)
{
    const std::vector<FolderScan::Entry> listed = listAndStat(folder);
    return index ? index->answer(listed).answered.size() : 0;
}

void indexRows(const QString &folder, int notes)
{
    const size_t saved = saveIndex(folder);
    const std::string dir = QFile::encodeName(folder).toStdString();
    std::optional<NoteIndexCache> index;
    size_t answered = 0;
    size_t stated = 0;
    const auto floor = [&](int) {
        off_t bytes = 0;
        stated = Floors::listAndStat(dir, bytes);
    };
    const auto forget = [&](int) { index.reset(); };
    if (Rows::wanted("index load")) {
        Rows::measure("index load", notes,
                      {{"ours", forget, [&](int) { index = NoteIndexCache::load(folder); }},
                       {"baseline", {}, floor}},
                      roundsFor(notes));
        if (!index || index->entries().size() != saved || stated != saved)
            Rows::fail("index load", "the index did not hold every note");
    }
    if (Rows::wanted("index and list+stat")) {
        Rows::measure("index and list+stat", notes,
                      {{"ours", forget,
                        [&](int) {
            index = NoteIndexCache::load(folder);
            answered = answeredBy(index, folder);
                        }},
                       {"baseline", {}, floor}},
                      roundsFor(notes));
        if (answered != saved || stated != saved)
            Rows::fail("index and list+stat", "the index did not answer every note");
    }
    if (Rows::wanted("index beside list+stat")) {
        Rows::measure("index beside list+stat", notes,
                      {{"ours", forget,
                        [&](int) {
            std::thread loader([&] { index = NoteIndexCache::load(folder); });
            const std::vector<FolderScan::Entry> listed = listAndStat(folder);
            loader.join();
            answered = index ? index->answer(listed).answered.size() : 0;
                        }},
                       {"baseline", {}, floor}},
                      roundsFor(notes));
        if (answered != saved || stated != saved)
            Rows::fail("index beside list+stat", "the index did not answer every note");
    }
}

void storeRows(const QString &folder, int notes)
{
    const std::string dir = QFile::encodeName(folder).toStdString();
    std::unique_ptr<NoteStore> store;
    // Each start over a store of its own; none of them still reading beside a floor.
    const auto fresh = [&](int) {
        store.reset();
        store = std::make_unique<NoteStore>(folder, NoteStore::Load::Later);
    };
    const auto none = [&](int) { store.reset(); };
    if (Rows::wanted("store start from index")) {
        off_t bytes = 0;
        bool answered = true;
        Rows::measure("store start from index", notes,
                      {{"ours", fresh,
                        [&](int) {
            store->loadStartingFromIndex();
            answered = answered && store->reading();
                        }},
                       {"baseline", none, [&](int) { Floors::listAndStat(dir, bytes); }}},
                      roundsFor(notes));
        if (!answered)
            Rows::fail("store start from index", "the start read every note");
    }
    if (Rows::wanted("bodies read after a start")) {
        const auto started = [&](int step) {
            fresh(step);
            store->loadStartingFromIndex();
        };
        Rows::measure("bodies read after a start", notes,
                      {{"ours", started,
                        [&](int) {
            while (store->reading())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                        },
                        true},
                       {"baseline-list+read", none, [&](int) { Floors::listAndRead(dir); }}},
                      roundsFor(notes));
    }
    store.reset();
}

void runAll()
{
    for (int notes : Rows::counts({10000, 50000, 100000})) {
        const QString folder = CorpusFolder::cached(notes);
        indexRows(folder, notes);
        storeRows(folder, notes);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return BenchHome::runRows<QCoreApplication>(argc, argv, runAll);
}
