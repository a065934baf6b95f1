// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and saving on a generated notes folder: the first load, the reload the popup does on
// opening (over an unchanged folder and after one file changed), the watch's refresh after one
// file changed and the save after typing, each beside the floor of the same work measured in
// turn with it.
#include "BenchHome.h"
#include "BenchNotes.h"
#include "CorpusFolder.h"
#include "Floors.h"
#include "Rows.h"
#include "store/DurableWrite.h"
#include "store/FolderWatch.h"
#include "store/NoteStore.h"
#include "store/TextBytes.h"
#include "ui/NotesView.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <sys/stat.h>

namespace {

std::string bytesOf(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

int loadRounds(int notes)
{
    return Rows::rounds(notes >= 50000 ? 5 : notes >= 10000 ? 9 : 21);
}

// Whether the store holds every note of the folder, and nothing else went wrong.
bool holdsAll(const NoteStore &store, size_t files)
{
    return size_t(store.notes().size()) == files && store.unreadable().isEmpty() &&
           !store.message();
}

void firstLoad(const QString &folder, int notes)
{
    std::unique_ptr<NoteStore> store;
    std::vector<Floors::File> read;
    // The load goes on folding search keys on a worker after the constructor returns: that
    // worker finishes before either side runs again, so that neither shares the cores with it.
    const auto settle = [&] {
        if (store)
            store->searchIndex().takeBackgroundKeys();
    };
    Rows::measure("first load", notes,
                  {{"ours",
                    [&](int) {
        settle();
        store.reset();
        ::malloc_trim(0); // fresh pages, as at a start of the app
                    },
                    [&](int) { store = std::make_unique<NoteStore>(folder); }},
                   {"baseline",
                    [&](int) {
        settle();
        read.clear();
        read.shrink_to_fit();
        ::malloc_trim(0);
                    },
                    [&](int) { read = Floors::listAndRead(bytesOf(folder)); }}},
        loadRounds(notes));
    if (!store || !holdsAll(*store, read.size()))
        Rows::fail("first load", "the store did not load every note the floor read");
}

// A note of the folder rewritten with one of two texts, its times and text put back afterwards.
class ChangingNote {
public:
    explicit ChangingNote(const QString &path)
        : m_path(bytesOf(path))
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            m_original = file.readAll();
        struct stat info {};
        ::stat(m_path.c_str(), &info);
        m_times[0] = info.st_atim;
        m_times[1] = info.st_mtim;
    }
    ~ChangingNote()
    {
        write(m_original);
        ::utimensat(AT_FDCWD, m_path.c_str(), m_times, 0);
    }
    void change() { write(m_original + (++m_turn % 2 ? "\nMột dòng mới." : "\nA new line.")); }
    // The same, dated before every other note: the list shows it last.
    void changeToOldest()
    {
        change();
        const timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
        ::utimensat(AT_FDCWD, m_path.c_str(), times, 0);
    }

private:
    void write(const QByteArray &bytes) const
    {
        QFile file(QFile::decodeName(QByteArray::fromStdString(m_path)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) < 0)
            Rows::fail("open after one change", "cannot rewrite " + m_path);
    }

    std::string m_path;
    QByteArray m_original;
    timespec m_times[2]{};
    int m_turn = 0;
};

// The reload on every opening of the popup, with the notes view listening as in the app (the
// popup is still hidden then). Over an unchanged folder the app asks its folder watch, which
// lists nothing when no event came; the scan it falls back on elsewhere (a folder it cannot
// watch) is a row of its own.
void openRows(const QString &folder, int notes)
{
    NoteStore store(folder, NoteStore::Load::Later);
    FolderWatch watch(store);
    store.reload();
    // The load's search keys are folded first: that worker would otherwise run beside the
    // first rounds of either side.
    store.searchIndex().takeBackgroundKeys();
    NotesView view(store);
    const std::string dir = bytesOf(folder);
    std::unordered_map<std::string, Floors::Stamp> table;
    Floors::rescan(dir, table);
    std::vector<Floors::File> read;
    const auto oursSide = [&](std::function<void(int)> prepare) {
        return Rows::Side{"ours", prepare, [&](int) { store.refreshFromDisk(); }};
    };
    const auto floorSides = [&](std::function<void(int)> prepare) {
        return std::vector<Rows::Side>{
            {"baseline",
             [&, prepare](int step) {
            if (prepare)
                prepare(step);
            read = {}; // freed outside the timing, like the store's old list
             },
             [&](int) { read = Floors::listAndRead(dir); }},
            {"baseline-stat", prepare, [&](int) { Floors::rescan(dir, table); }}};
    };
    if (Rows::wanted("open unchanged")) {
        if (!watch.vouchesForFolder())
            Rows::fail("open unchanged", "the watch does not vouch for the folder");
        const quint64 scans = store.scanCount();
        std::vector<Rows::Side> sides = floorSides({});
        sides.insert(sides.begin(), {"ours", {}, [&](int) { watch.refreshBeforeOpening(); }});
        sides.push_back({"baseline-scan", {}, [&](int) { store.refreshFromDisk(); }});
        Rows::measure("open unchanged", notes, sides, loadRounds(notes));
        if (store.scanCount() - scans != quint64(loadRounds(notes)))
            Rows::fail("open unchanged", "the watch's opening listed the folder");
    }
    if (Rows::wanted("open unchanged without watch")) {
        std::vector<Rows::Side> sides = floorSides({});
        sides.insert(sides.begin(), oursSide({}));
        Rows::measure("open unchanged without watch", notes, sides, loadRounds(notes));
    }
    if (Rows::wanted("open after one change") && !store.notes().isEmpty()) {
        ChangingNote changing(store.notes().at(store.notes().size() / 2).path);
        const auto change = [&](int) { changing.change(); };
        std::vector<Rows::Side> sides = floorSides(change);
        sides.insert(sides.begin(), oursSide(change));
        Rows::measure("open after one change", notes, sides, loadRounds(notes));
    }
    if (!holdsAll(store, read.size()))
        Rows::fail("open", "the store does not hold every note the floor read");
}

// What the folder watch runs a moment after another program rewrote one note (and after each
// of the app's own saves): the store looks again at the entries the events named. Beside the
// least that needs (an fstatat of that name and a read of the file) and a list+stat of the
// whole folder, which a scan cannot go below. Then the opening of the popup after typing.
void refreshRow(const QString &folder, int notes)
{
    NoteStore store(folder, NoteStore::Load::Later);
    FolderWatch watch(store);
    store.reload();
    store.searchIndex().takeBackgroundKeys(); // no worker beside the rows
    NotesView view(store);                    // listening, as in the app
    if (store.notes().isEmpty() || !watch.knowsEveryName()) {
        Rows::fail("refresh after one change", "the watch does not know every name");
        return;
    }
    const QString path = store.notes().at(store.notes().size() / 2).path;
    ChangingNote changing(path);
    const std::string dir = bytesOf(folder);
    const std::vector<std::string> changed{bytesOf(QFileInfo(path).fileName())};
    std::unordered_map<std::string, Floors::Stamp> table;
    Floors::rescan(dir, table);
    const auto change = [&](int) { changing.change(); };
    bool byName = true;
    const quint64 scans = store.scanCount();
    const qsizetype held = store.count();
    // With an odd number of rounds a floor runs last and leaves its change of the note untaken:
    // the store takes it before the next row, whose save would otherwise meet a version it never
    // saw and rightly keep the user's text in a conflict copy.
    const auto catchUp = [&] {
        if (const auto names = watch.takeNames(); names && !names->empty())
            byName = store.refreshNames(*names) && byName;
    };
    Rows::measure("refresh after one change", notes,
                  {{"ours", change,
                    [&](int) {
        const auto names = watch.takeNames();
        byName = byName && names && names->size() == 1 && store.refreshNames(*names);
                    }},
                   {"baseline", change, [&](int) { Floors::restat(dir, changed, table); }},
                   {"baseline-stat", change, [&](int) { Floors::rescan(dir, table); }}},
                  loadRounds(notes));
    catchUp();
    if (!byName || store.scanCount() != scans || !holdsAll(store, table.size()))
        Rows::fail("refresh after one change", "the store did not take the change by its name");
    // The same change of a note that the list showed last: it moves past every other note.
    const auto refreshByName = [&] {
        const auto names = watch.takeNames();
        byName = byName && names && names->size() == 1 && store.refreshNames(*names);
    };
    if (Rows::wanted("refresh after one change, last to first")) {
        Rows::measure("refresh after one change, last to first", notes,
                      {{"ours",
                        [&](int) {
            changing.changeToOldest();
            refreshByName();
            changing.change();
                        },
                        [&](int) { refreshByName(); }},
                       {"baseline", change, [&](int) { Floors::restat(dir, changed, table); }}},
                      loadRounds(notes));
        catchUp();
        if (!byName || store.scanCount() != scans || store.notes().first().path != path)
            Rows::fail("refresh after one change, last to first", "the note did not move up");
    }
    // The app's own save: the named file is in the version the store wrote, nothing is read.
    // The floor's table takes the new version untimed too, so that its fstatat finds it known.
    int turn = 0;
    const QString texts[2] = {QStringLiteral("Đã lưu.\nMột."), QStringLiteral("Saved.\nTwo.")};
    if (Rows::wanted("refresh after own save"))
        Rows::measure("refresh after own save", notes,
                      {{"ours",
                        [&](int) {
            store.update(path, texts[++turn % 2]);
            store.flush();
                        },
                        [&](int) {
            const auto names = watch.takeNames();
            byName = byName && names && store.refreshNames(*names);
                       }},
                      {"baseline", [&](int) { Floors::restat(dir, changed, table); },
                       [&](int) { Floors::restat(dir, changed, table); }}},
            loadRounds(notes));
    if (!byName || store.scanCount() != scans || store.hasUnsavedText())
        Rows::fail("refresh after own save", "the store did not take its own save by name");
    if (store.count() != held)
        Rows::fail("refresh after own save", "a save made a conflict copy");
    if (!Rows::wanted("open after typing"))
        return;
    // The opening after a note was typed in and saved: the list takes the order a scan gives.
    // Beside a sort of every note's time, the least that re-sorting costs, and a list+stat.
    std::vector<std::pair<qint64, int>> times;
    Rows::measure("open after typing", notes,
                  {{"ours",
                    [&](int) {
        store.update(path, texts[++turn % 2]);
        store.flush();
        const auto names = watch.takeNames();
        byName = byName && names && store.refreshNames(*names);
                    },
                    [&](int) { watch.refreshBeforeOpening(); }},
                   {"baseline",
                    [&](int) {
        times.clear();
        for (const Note &note : store.notes())
            times.emplace_back(note.modified.toMSecsSinceEpoch(), int(times.size()));
                    },
                    [&](int) { std::sort(times.begin(), times.end(), std::greater<>()); }},
                  {"baseline-stat", {}, [&](int) { Floors::rescan(dir, table); }}},
        loadRounds(notes));
    if (!byName || store.scanCount() != scans || store.notes().first().path != path)
        Rows::fail("open after typing", "the opening did not re-sort from memory (by name " +
                                            std::to_string(byName) + ", scans " +
                                            std::to_string(store.scanCount() - scans) + ", first " +
                                            store.notes().first().path.toStdString() + ", typed " +
                                            path.toStdString() + ")");
}

// The save that follows typing (0.4 s after the last keystroke, on the main thread), beside a
// durable write of the same bytes: temporary file, fdatasync, rename, fsync of the folder.
void saveRow(const QString &folder, int notes, qint64 size, const char *operation)
{
    const QByteArray base = BenchNotes::textOfSize(size);
    const QString texts[2] = {QString::fromUtf8(base + "\nMột."), QString::fromUtf8(base + "\nA.")};
    const std::string floorTexts[2] = {texts[0].toUtf8().toStdString(),
                                       texts[1].toUtf8().toStdString()};
    BenchNotes::ExtraNote note(folder, QStringLiteral("bench-save.md"), base);
    const std::string scratch = bytesOf(folder) + "/.bench-save-floor";
    const QByteArray appScratch = QFile::encodeName(folder) + "/.bench-save-durable";
    const QByteArray appTexts[2] = {texts[0].toUtf8(), texts[1].toUtf8()};
    int appTurn = 0;
    NoteStore store(folder);
    if (!note.written() || store.indexOf(note.path()) < 0) {
        Rows::fail(operation, "cannot add the note to save");
        return;
    }
    // The load's search keys are folded first, as a few seconds after the start: otherwise
    // that worker runs beside both sides and its CPU time counts in ours.
    store.searchIndex().takeBackgroundKeys();
    int oursTurn = 0;
    int floorTurn = 0;
    bool floorWrote = true;
    Rows::measure(operation, notes,
                  {{"ours", [&](int) { store.update(note.path(), texts[++oursTurn % 2]); },
                    [&](int) { store.flush(); }},
                   {"baseline",
                    {},
                    [&](int) {
        floorWrote = Floors::durableWrite(scratch, floorTexts[++floorTurn % 2]) && floorWrote;
                    }},
                   // The app's own durable write of the same bytes, the version it replaces
                   // taken as known without a look: what the save adds is converting and
                   // comparing.
                   {"baseline-DurableWrite",
                    {},
                    [&](int) {
        const DurableWrite::Result result =
            DurableWrite::write(appScratch, appTexts[++appTurn % 2], DurableWrite::Publish::Replace,
                                [](const QByteArray &) { return true; });
        floorWrote = result.outcome == DurableWrite::Outcome::Written && floorWrote;
                    }}},
        Rows::rounds(15));
    QFile saved(note.path());
    if (store.hasUnsavedText() || store.message() || !saved.open(QIODevice::ReadOnly) ||
        saved.readAll().toStdString() != floorTexts[oursTurn % 2] || !floorWrote)
        Rows::fail(operation, "a save did not write the note");
    ::unlink(scratch.c_str());
    ::unlink(appScratch.constData());
}

// The UTF-8 a save makes of a 1 MB note, with each vector kernel, beside Qt's own encoder of the
// same text and beside a plain copy of as many bytes as the UTF-8 holds, the least any encoder
// writing them costs.
void encodeRows()
{
    const QString text = QString::fromUtf8(BenchNotes::textOfSize(1 << 20));
    const QByteArray utf8 = text.toUtf8();
    QByteArray copy(utf8.size(), Qt::Uninitialized);
    const TextBytes::Kernel chosen = TextBytes::kernels().current();
    const std::pair<TextBytes::Kernel, const char *> kernels[] = {
        {chosen, "encode 1 MB"}, {TextBytes::Kernel::Sse2, "encode 1 MB sse2"}};
    for (const auto &[kernel, operation] : kernels) {
        if (!Rows::wanted(operation))
            continue;
        TextBytes::kernels().use(kernel);
        TextBytes::Encoded ours;
        QByteArray qt;
        Rows::measure(
            operation, 1,
            {{"ours", [&](int) { ours = {}; }, [&](int) { ours = TextBytes::encode(text); }},
             {"baseline", [&](int) { qt.clear(); }, [&](int) { qt = text.toUtf8(); }},
             {"baseline-memcpy",
              {},
              [&](int) { std::memcpy(copy.data(), utf8.constData(), size_t(utf8.size())); }}},
            Rows::rounds(41));
        if (ours.bytes != utf8 || qt != utf8 || copy != utf8)
            Rows::fail(operation, "the encoders disagree");
    }
    TextBytes::kernels().use(chosen);
}

void runAll()
{
    for (int notes : Rows::counts({1000, 10000, 50000})) {
        const QString folder = CorpusFolder::cached(notes);
        if (Rows::wanted("first load"))
            firstLoad(folder, notes);
        if (Rows::wanted("open"))
            openRows(folder, notes);
        if (Rows::wanted("refresh after") || Rows::wanted("open after typing"))
            refreshRow(folder, notes);
        if (Rows::wanted("save 2 KB"))
            saveRow(folder, notes, 2048, "save 2 KB");
        if (Rows::wanted("save 1 MB"))
            saveRow(folder, notes, 1 << 20, "save 1 MB");
    }
    encodeRows();
}

} // namespace

int main(int argc, char **argv)
{
    return BenchHome::runRows<QApplication>(argc, argv, runAll);
}
