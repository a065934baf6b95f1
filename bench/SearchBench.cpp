// SPDX-License-Identifier: GPL-3.0-or-later
// Search costs: building the folded, lower-cased copies of all notes (at every reload) and one
// keystroke (a substring scan of those copies), each beside a baseline from the same run.
#include "NoteCorpus.h"
#include "store/AccentFolding.h"
#include "store/SearchIndex.h"
#include "store/SearchKey.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

namespace {

struct Corpus {
    QList<QByteArray> utf8;
    QList<QString> texts;
    QList<QString> keys;
    QList<QByteArray> foldedUtf8;
    QList<Note> notes;
};

// Generated once per size, outside the timed loops.
const Corpus &corpus(int count)
{
    static std::map<int, std::unique_ptr<Corpus>> cache;
    auto &slot = cache[count];
    if (!slot) {
        slot = std::make_unique<Corpus>();
        slot->utf8 = NoteCorpus::notes(count);
        for (const QByteArray &bytes : slot->utf8) {
            slot->texts.append(QString::fromUtf8(bytes));
            slot->keys.append(AccentFolding::searchKey(slot->texts.back()));
            slot->foldedUtf8.append(slot->keys.back().toUtf8());
            slot->notes.append(Note(QString::number(slot->notes.size()), slot->texts.back(), {}));
        }
    }
    return *slot;
}

void setBytes(benchmark::State &state, const Corpus &notes)
{
    qint64 bytes = 0;
    for (const QByteArray &note : notes.utf8)
        bytes += note.size();
    state.SetBytesProcessed(bytes * state.iterations());
}

// The folding done the straightforward way: Qt's normalization on every note.
QString normalizedKey(const QString &text)
{
    QString replaced = text;
    replaced.replace(QChar(0x0111), u'd').replace(QChar(0x0110), u'D');
    const QString decomposed = replaced.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining &&
            category != QChar::Mark_Enclosing)
            kept.append(c);
    }
    return kept.normalized(QString::NormalizationForm_C).toLower();
}

void foldOurs(benchmark::State &state)
{
    const Corpus &notes = corpus(int(state.range(0)));
    for (auto _ : state) {
        for (const QString &text : notes.texts)
            benchmark::DoNotOptimize(AccentFolding::searchKey(text));
    }
    setBytes(state, notes);
}

void foldBaseline(benchmark::State &state)
{
    const Corpus &notes = corpus(int(state.range(0)));
    for (auto _ : state) {
        for (const QString &text : notes.texts)
            benchmark::DoNotOptimize(normalizedKey(text));
    }
    setBytes(state, notes);
}

// A query whose words occur in the notes but seldom together: nearly every note is scanned to its
// end.
const QString query = QStringLiteral("Cuộc họp Đà Nẵng quên");

void keystrokeOurs(benchmark::State &state)
{
    const Corpus &notes = corpus(int(state.range(0)));
    qsizetype matches = 0;
    for (auto _ : state) {
        const QString key = AccentFolding::searchKey(query.trimmed());
        matches = 0;
        for (const QString &folded : notes.keys)
            matches += folded.contains(key) ? 1 : 0;
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = double(matches);
    setBytes(state, notes);
}

void keystrokeBaseline(benchmark::State &state)
{
    const Corpus &notes = corpus(int(state.range(0)));
    const QByteArray raw = query.toUtf8();
    qsizetype matches = 0;
    for (auto _ : state) {
        matches = NoteCorpus::countContaining(notes.utf8, raw);
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = double(matches);
    setBytes(state, notes);
}

// The queries of a user typing letter by letter, each prefix one keystroke.
const QStringList &typed()
{
    static const QStringList keystrokes = [] {
        QStringList list;
        for (const char *phrase : {"thoi tiet", "ca phe sua", "Đà Nẵng", "xyzzy"}) {
            const QString text = QString::fromUtf8(phrase);
            for (qsizetype length = 1; length <= text.size(); ++length)
                list.append(text.left(length));
        }
        return list;
    }();
    return keystrokes;
}

// One keystroke per iteration, cycling through typed(); the worst one is reported too.
template <typename Search> void typeEach(benchmark::State &state, Search search)
{
    qsizetype next = 0;
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        search(typed().at(next));
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        worst = std::max(worst, took.count());
        next = (next + 1) % typed().size();
    }
    state.counters["worst_ms"] = worst;
}

void typingOurs(benchmark::State &state)
{
    const Corpus &notes = corpus(int(state.range(0)));
    SearchIndex index;
    index.replace({}, {}, notes.notes);
    index.takeBackgroundKeys();
    typeEach(state, [&](const QString &typedQuery) {
        benchmark::DoNotOptimize(index.filteredRows(notes.notes, typedQuery));
    });
}

// The floor: memmem of the folded query over every note folded to UTF-8.
void typingBaseline(benchmark::State &state)
{
    const Corpus &notes = corpus(int(state.range(0)));
    typeEach(state, [&](const QString &typedQuery) {
        const QByteArray key = AccentFolding::searchKey(typedQuery).toUtf8();
        qsizetype matches = 0;
        for (const QByteArray &folded : notes.foldedUtf8)
            matches += memmem(folded.constData(), size_t(folded.size()), key.constData(),
                              size_t(key.size())) != nullptr;
        benchmark::DoNotOptimize(matches);
    });
}

// A list just loaded and a keystroke at once: the main thread folds alongside the worker.
void firstKeystrokeOurs(benchmark::State &state)
{
    const Corpus &notes = corpus(int(state.range(0)));
    for (auto _ : state) {
        SearchIndex index;
        index.replace({}, {}, notes.notes);
        benchmark::DoNotOptimize(index.filteredRows(notes.notes, QStringLiteral("t")));
    }
}

void registerPair(const char *operation, void (*ours)(benchmark::State &),
                  void (*baseline)(benchmark::State &), double minSeconds)
{
    for (int count : {1000, 10000, 50000}) {
        // Few runs for the slow cases keep `make bench` short: one pass over 50k notes with
        // the normalizing baseline already takes seconds.
        const double minTime = count >= 50000 ? minSeconds / 4 : minSeconds;
        for (auto [side, function] : {std::pair{"ours", ours}, std::pair{"baseline", baseline}}) {
            benchmark::RegisterBenchmark((std::string(operation) + '/' + side).c_str(), function)
                ->Arg(count)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(minTime);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    registerPair("fold all notes", foldOurs, foldBaseline, 0.2);
    registerPair("search keystroke", keystrokeOurs, keystrokeBaseline, 0.4);
    registerPair("typing a search", typingOurs, typingBaseline, 0.4);
    registerPair("first keystroke after load", firstKeystrokeOurs, foldOurs, 0.2);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
