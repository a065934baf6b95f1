// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SearchIndex.h"

#include "store/ScanChunks.h"
#include "store/ScanParts.h"
#include "store/SearchKeyJob.h"

#include <QThread>

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

SearchIndex::SearchIndex() = default;

SearchIndex::~SearchIndex()
{
    if (m_job)
        m_job->cancel();
}

void SearchIndex::replace(const QList<Note> &before, const PathPositions &indexBefore,
                          const QList<Note> &after)
{
    dropJob(); // its positions belong to the old list
    QList<Entry> entries(after.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        const int old = indexBefore.value(after.at(i).path, -1);
        if (old >= 0 && old < m_entries.size() && m_entries.at(old).ready &&
            before.at(old).text == after.at(i).text)
            entries[i] = m_entries.at(old);
    }
    m_entries = std::move(entries);
    changed();
    startJob(after);
}

void SearchIndex::startJob(const QList<Note> &notes)
{
    QList<QString> texts;
    m_jobRows.clear();
    m_jobVersions.clear();
    m_jobShift = 0;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).ready)
            continue;
        texts.append(notes.at(i).text);
        m_jobRows.append(int(i));
        m_jobVersions.append(m_entries.at(i).version);
    }
    if (!texts.isEmpty())
        m_job = SearchKeyJob::start(std::move(texts));
}

void SearchIndex::adoptJob(bool wait) const
{
    if (!m_job)
        return;
    if (wait)
        m_job->finish();
    else if (!m_job->isFinished())
        return;
    takeFoldedKeys();
    m_job.reset();
    m_jobRows.clear();
    m_jobVersions.clear();
}

void SearchIndex::dropJob()
{
    if (!m_job)
        return;
    // Keys folded already are kept like any other; the rest is folded again by the next job.
    takeFoldedKeys();
    m_job->cancel();
    m_job.reset();
    m_jobRows.clear();
    m_jobVersions.clear();
}

void SearchIndex::takeFoldedKeys() const
{
    for (qsizetype j = 0; j < m_jobRows.size(); ++j) {
        const SearchKey *key = m_job->keyIfFolded(j);
        Entry &entry = m_entries[m_jobRows.at(j) + m_jobShift];
        // A note typed in since then has a newer text than the one the job folded.
        // Copied, not moved: a search snapshot may be reading the job's keys on another thread.
        if (key && !entry.ready && entry.version == m_jobVersions.at(j)) {
            entry.key = *key;
            entry.ready = true;
        }
    }
}

void SearchIndex::insertAtTop()
{
    m_entries.prepend(Entry());
    ++m_jobShift;
    changed();
}

void SearchIndex::invalidate(qsizetype i)
{
    Entry &entry = m_entries[i];
    entry.ready = false;
    entry.key = SearchKey();
    ++entry.version;
    changed();
}

void SearchIndex::move(const QList<Note> &notes, qsizetype from, qsizetype to, bool textChanged)
{
    adoptJob(false);
    const bool folding = m_job != nullptr;
    dropJob(); // its positions belong to the old order
    m_entries.move(from, to);
    if (textChanged)
        invalidate(to);
    changed();
    if (folding)
        startJob(notes);
}

const SearchKey &SearchIndex::keyAt(const QList<Note> &notes, qsizetype i) const
{
    ++m_compared;
    Entry &entry = m_entries[i];
    if (!entry.ready) {
        entry.key = SearchKey(notes.at(i).text);
        entry.ready = true;
    }
    return entry.key;
}

SearchIndex::Snapshot SearchIndex::snapshot(const QList<Note> &notes, const QString &query) const
{
    adoptJob(false);
    Snapshot taken{query,     SearchNeedle(query), notes,      m_entries, m_job,
                   m_jobRows, m_jobVersions,       m_jobShift, {},        m_generation};
    // Every note that holds the query also holds any part of it: when the last query is part of
    // this one, only its matches can match.
    if (!taken.needle.isBlank() && !taken.needle.needsUtf16() && m_lastValid &&
        taken.needle.bytes().contains(m_lastBytes))
        taken.candidates = m_lastRows;
    return taken;
}

qsizetype SearchIndex::Snapshot::bytesToScan() const
{
    qsizetype bytes = 0;
    const auto add = [&](qsizetype i) {
        const Entry &entry = entries.at(i);
        bytes += entry.ready ? entry.key.bytes().size() : notes.at(i).text.size() * 2;
    };
    if (candidates) {
        for (const int i : *candidates)
            add(i);
    } else {
        for (qsizetype i = 0; i < entries.size(); ++i)
            add(i);
    }
    return bytes;
}

namespace {

// Below this many notes one core scans faster than two can start.
constexpr qsizetype notesPerPart = 4096;
// Folding costs far more than scanning: fewer notes to fold are worth a thread of their own.
constexpr qsizetype notesPerFoldingPart = 256;
// The notes a thread of a scan takes at a time (ScanChunks).
constexpr qsizetype notesPerChunk = 128;

// Where the background folding puts each note's key, for notes not ready when taken (-1: none).
// The search does not wait for it: a key not folded yet is folded on the fly.
std::vector<int> jobSlots(const SearchIndex::Snapshot &snapshot)
{
    std::vector<int> where;
    if (!snapshot.job)
        return where;
    where.assign(size_t(snapshot.entries.size()), -1);
    for (qsizetype j = 0; j < snapshot.jobRows.size(); ++j) {
        const int row = snapshot.jobRows.at(j) + snapshot.jobShift;
        const auto &entry = snapshot.entries.at(row);
        if (!entry.ready && entry.version == snapshot.jobVersions.at(j))
            where[size_t(row)] = int(j);
    }
    return where;
}

// Whether the note at i holds the snapshot's query: through its key, the key of the background
// folding (folded here when the folding has not reached it yet, kept for everyone), or its text
// folded here (into scratch when it is ASCII) when the folding does not hold it.
bool noteMatches(const SearchIndex::Snapshot &snapshot, const std::vector<int> &jobSlot, int i,
                 QByteArray &scratch, qsizetype &folded)
{
    const SearchNeedle &needle = snapshot.needle;
    if (needle.needsUtf16())
        return needle.matchesText(snapshot.notes.at(i).text);
    const auto &entry = snapshot.entries.at(i);
    if (entry.ready)
        return needle.matches(entry.key);
    if (!jobSlot.empty() && jobSlot[size_t(i)] >= 0)
        return needle.matches(snapshot.job->keyOf(jobSlot[size_t(i)], folded));
    return needle.matchesUnfolded(snapshot.notes.at(i).text, scratch);
}

} // namespace

int SearchIndex::partsFor(qsizetype notes, bool folding)
{
    return int(std::clamp<qsizetype>(notes / (folding ? notesPerFoldingPart : notesPerPart), 1,
                                     std::max(1, QThread::idealThreadCount())));
}

std::optional<QList<int>> SearchIndex::search(const Snapshot &snapshot,
                                              const std::atomic<bool> &cancelled,
                                              qsizetype firstCount, const FirstRows &first)
{
    const QList<Entry> &entries = snapshot.entries;
    if (snapshot.needle.isBlank()) {
        QList<int> rows(entries.size());
        std::iota(rows.begin(), rows.end(), 0);
        return rows;
    }
    const std::vector<int> jobSlot = jobSlots(snapshot);

    const qsizetype count = snapshot.candidates ? snapshot.candidates->size() : entries.size();
    const int parts = partsFor(count, snapshot.job && !snapshot.job->isFinished());
    ScanChunks chunks(count, notesPerChunk);
    const auto scanPart = [&](int) {
        QByteArray scratch;
        qsizetype folded = 0; // keys of the job folded here, counted once
        while (const std::optional<ScanChunks::Chunk> chunk = chunks.take()) {
            if (cancelled.load(std::memory_order_relaxed))
                break;
            QList<int> &rowsOfChunk = chunks.rowsOf(*chunk);
            for (qsizetype k = chunk->begin; k < chunk->end; ++k) {
                const int i = snapshot.candidates ? snapshot.candidates->at(k) : int(k);
                if (noteMatches(snapshot, jobSlot, i, scratch, folded))
                    rowsOfChunk.append(i);
            }
            if (std::optional<QList<int>> firstRows = chunks.done(*chunk, first ? firstCount : 0))
                first(*firstRows);
        }
        if (snapshot.job)
            snapshot.job->countFolded(folded);
    };
    runParts(parts, scanPart);
    if (cancelled)
        return std::nullopt;
    return chunks.all();
}

QStringList SearchIndex::pathsAt(const QList<Note> &notes, const QList<int> &rows)
{
    QStringList paths;
    paths.reserve(rows.size());
    for (const int row : rows)
        paths.append(notes.at(row).path);
    return paths;
}

void SearchIndex::adopt(const Snapshot &snapshot, const QList<int> &rows) const
{
    if (snapshot.generation != m_generation || snapshot.needle.isBlank() ||
        snapshot.needle.needsUtf16())
        return;
    m_lastValid = true;
    m_lastBytes = snapshot.needle.bytes();
    m_lastRows = rows;
}

QList<int> SearchIndex::filteredRows(const QList<Note> &notes, const QString &query) const
{
    return searchHere(snapshot(notes, query));
}

QList<int> SearchIndex::searchHere(Snapshot snapshot) const
{
    QList<int> rows;
    {
        // Gone before the job's keys are taken in, so that they do not copy the list it shares.
        const Snapshot taken = std::move(snapshot);
        if (!taken.needle.isBlank())
            m_compared += taken.candidates ? taken.candidates->size() : taken.entries.size();
        static const std::atomic<bool> never{false};
        rows = *search(taken, never);
        adopt(taken, rows);
    }
    adoptJob(false); // a search of every note folds what the worker had not: the keys are kept
    return rows;
}

QList<Note> SearchIndex::filtered(const QList<Note> &notes, const QString &query) const
{
    const QList<int> rows = filteredRows(notes, query);
    if (rows.size() == notes.size())
        return notes;
    QList<Note> found;
    found.reserve(rows.size());
    for (const int i : rows)
        found.append(notes.at(i));
    return found;
}

bool SearchIndex::matches(const QList<Note> &notes, qsizetype i, const QString &query) const
{
    const SearchNeedle needle(query);
    if (needle.isBlank())
        return true;
    if (needle.needsUtf16())
        return needle.matchesText(notes.at(i).text);
    return needle.matches(keyAt(notes, i));
}
