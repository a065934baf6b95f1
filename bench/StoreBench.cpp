// SPDX-License-Identifier: GPL-3.0-or-later
// Store costs on real files: loading a folder (cold and with the search keys kept), the first
// search after a load, saving one note and one keystroke, each beside a plain baseline measured
// in the same run. Every program run works in a fresh temporary home folder.
#include "BenchHome.h"
#include "NoteCorpus.h"
#include "StoreBenchFolder.h"
#include "store/NoteFiles.h"
#include "store/NoteStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <array>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace StoreBenchFolder;

// --- Loading ---------------------------------------------------------------------------------

// What any program must do at least: list the folder and read every file into memory.
std::vector<std::string> readPlainly(const QString &path)
{
    std::vector<std::string> contents;
    const QByteArray base = QFile::encodeName(path) + '/';
    DIR *dir = ::opendir(base.constData());
    if (!dir)
        return contents;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = ::open((base + entry->d_name).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        ::fstat(fd, &info);
        std::string bytes(size_t(info.st_size), '\0');
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += size_t(got);
        }
        bytes.resize(done);
        ::close(fd);
        contents.push_back(std::move(bytes));
    }
    ::closedir(dir);
    return contents;
}

void loadOurs(benchmark::State &state)
{
    const Folder &notes = folder(int(state.range(0)));
    const std::unique_ptr<NoteStore> store = openStore(notes);
    if (!holdsAll(state, *store, notes))
        return;
    for (auto _ : state)
        store->reload();
    holdsAll(state, *store, notes);
    state.SetBytesProcessed(notes.bytes * state.iterations());
}

// Nothing changed on disk and every search key was built before: reload keeps the keys.
void reloadOurs(benchmark::State &state)
{
    const Folder &notes = folder(int(state.range(0)));
    const std::unique_ptr<NoteStore> store = openStore(notes);
    if (!holdsAll(state, *store, notes))
        return;
    benchmark::DoNotOptimize(store->filtered(QStringLiteral("ghi chú")));
    for (auto _ : state)
        store->reload();
    holdsAll(state, *store, notes);
    state.SetBytesProcessed(notes.bytes * state.iterations());
}

void loadBaseline(benchmark::State &state)
{
    const Folder &notes = folder(int(state.range(0)));
    size_t files = 0;
    for (auto _ : state) {
        const std::vector<std::string> contents = readPlainly(notes.path);
        files = contents.size();
        benchmark::DoNotOptimize(contents.data());
    }
    if (files != size_t(notes.utf8.size()))
        state.SkipWithError("the baseline did not read every file");
    state.SetBytesProcessed(notes.bytes * state.iterations());
}

// --- First search after a load ---------------------------------------------------------------

// Words that occur in the notes but seldom together: nearly every note is scanned to its end.
const QString query = QStringLiteral("Cuộc họp Đà Nẵng quên");

void firstSearchOurs(benchmark::State &state)
{
    const Folder &notes = folder(int(state.range(0)));
    std::unique_ptr<NoteStore> store;
    qsizetype matches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store.reset();
        // Freed memory goes back to the system, so that the keys need fresh pages as after a
        // start of the app, whatever the earlier benchmarks left in the heap.
        ::malloc_trim(0);
        store = openStore(notes); // a fresh load: no search key exists yet
        state.ResumeTiming();
        matches = store->filtered(query).size();
    }
    if (store)
        holdsAll(state, *store, notes);
    state.counters["matches"] = double(matches);
    state.SetBytesProcessed(notes.bytes * state.iterations());
}

void firstSearchBaseline(benchmark::State &state)
{
    const Folder &notes = folder(int(state.range(0)));
    const QByteArray raw = query.toUtf8();
    qsizetype matches = 0;
    for (auto _ : state) {
        matches = NoteCorpus::countContaining(notes.utf8, raw);
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = double(matches);
    state.SetBytesProcessed(notes.bytes * state.iterations());
}

// --- Saving one note and typing ----------------------------------------------------------------

void saveOurs(benchmark::State &state)
{
    const Folder &notes = folder(int(state.range(0)));
    const std::unique_ptr<NoteStore> store = openStore(notes);
    if (!holdsAll(state, *store, notes))
        return;
    const Edit edit = editOf(notes);
    const quint64 writesBefore = NoteFiles::writeCount();
    int turn = 0;
    for (auto _ : state) {
        store->update(edit.path, edit.texts[turn ^= 1]);
        store->flush();
    }
    if (NoteFiles::writeCount() - writesBefore != quint64(state.iterations()) ||
        store->hasUnsavedText() || store->message())
        state.SkipWithError("not every save wrote the note");
    // Leave the folder as the other benchmarks expect it.
    store->update(edit.path, QString::fromUtf8(notes.utf8.at(notes.utf8.size() / 2)));
    store->flush();
}

// The same bytes written with no care for crashes: open, write, close.
void saveBaseline(benchmark::State &state)
{
    const Folder &notes = folder(int(state.range(0)));
    const Edit edit = editOf(notes);
    const QByteArray bytes[2] = {edit.texts[0].toUtf8(), edit.texts[1].toUtf8()};
    const QByteArray path = QFile::encodeName(notes.path + QStringLiteral("/scratch.txt"));
    int turn = 0;
    bool written = true;
    for (auto _ : state)
        written = writeAll(path, bytes[turn ^= 1]) && written;
    if (!written)
        state.SkipWithError("plain write failed");
    ::unlink(path.constData());
}

// What a durable replacement costs at least: a temporary file written, flushed to the disk and
// renamed over the old one.
void saveDurableBaseline(benchmark::State &state)
{
    const Folder &notes = folder(int(state.range(0)));
    const Edit edit = editOf(notes);
    const QByteArray bytes[2] = {edit.texts[0].toUtf8(), edit.texts[1].toUtf8()};
    const QByteArray path = QFile::encodeName(notes.path + QStringLiteral("/scratch.txt"));
    const QByteArray temporary = path + ".tmp";
    int turn = 0;
    bool written = true;
    for (auto _ : state) {
        const QByteArray &data = bytes[turn ^= 1];
        const int fd =
            ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        written = fd >= 0 && written;
        if (fd < 0)
            continue;
        written = ::write(fd, data.constData(), size_t(data.size())) == data.size() && written;
        written = ::fsync(fd) == 0 && written;
        written = ::close(fd) == 0 && written;
        written = ::rename(temporary.constData(), path.constData()) == 0 && written;
    }
    if (!written)
        state.SkipWithError("durable write failed");
    ::unlink(path.constData());
}

void keystrokeOurs(benchmark::State &state)
{
    const Folder &notes = folder(int(state.range(0)));
    const std::unique_ptr<NoteStore> store = openStore(notes);
    if (!holdsAll(state, *store, notes))
        return;
    const Edit edit = editOf(notes);
    int turn = 0;
    for (auto _ : state)
        store->update(edit.path, edit.texts[turn ^= 1]);
    if (store->pendingCount() != 1)
        state.SkipWithError("the keystrokes did not reach the note");
    // Dropping the store drops the pending save: the file keeps its text.
}

// The least a keystroke can cost: the new text takes the place of the old one.
void keystrokeBaseline(benchmark::State &state)
{
    const Folder &notes = folder(int(state.range(0)));
    const Edit edit = editOf(notes);
    QString held;
    int turn = 0;
    for (auto _ : state) {
        held = edit.texts[turn ^= 1];
        benchmark::DoNotOptimize(held);
    }
}

using Function = void (*)(benchmark::State &);

// iterations: how many runs for 1k, 10k and 50k notes; 0 lets the library choose (cheap cases).
// Fixed counts keep the run short: every store benchmark loads its folder once more untimed.
void add(const char *name, Function function, std::array<int, 3> iterations,
         benchmark::TimeUnit unit)
{
    const int counts[3] = {1000, 10000, 50000};
    for (int i = 0; i < 3; ++i) {
        benchmark::internal::Benchmark *b =
            benchmark::RegisterBenchmark(name, function)->Arg(counts[i])->Unit(unit);
        if (iterations[size_t(i)] > 0)
            b->Iterations(iterations[size_t(i)]);
        else
            b->MinTime(0.1);
    }
}

void registerAll()
{
    using benchmark::kMicrosecond;
    using benchmark::kMillisecond;
    add("load folder/ours", loadOurs, {30, 8, 3}, kMillisecond);
    add("load folder/baseline", loadBaseline, {30, 8, 3}, kMillisecond);
    add("reload unchanged/ours", reloadOurs, {30, 8, 3}, kMillisecond);
    add("reload unchanged/baseline", loadBaseline, {30, 8, 3}, kMillisecond);
    add("first search/ours", firstSearchOurs, {20, 5, 2}, kMillisecond);
    add("first search/baseline", firstSearchBaseline, {20, 5, 2}, kMillisecond);
    add("save/ours", saveOurs, {100, 100, 100}, kMicrosecond);
    add("save/baseline", saveBaseline, {0, 0, 0}, kMicrosecond);
    add("save/baseline-durable", saveDurableBaseline, {100, 100, 100}, kMicrosecond);
    add("keystroke/ours", keystrokeOurs, {20000, 20000, 20000}, kMicrosecond);
    add("keystroke/baseline", keystrokeBaseline, {0, 0, 0}, kMicrosecond);
}

} // namespace

int main(int argc, char **argv)
{
    registerAll();
    return BenchHome::run<QCoreApplication>(argc, argv, benchHome());
}
