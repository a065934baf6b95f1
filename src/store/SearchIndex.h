// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Note.h"
#include "store/PathPositions.h"
#include "store/SearchKey.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class SearchKeyJob;

// The folded search keys of a list of notes, kept parallel to it. Keys of a newly loaded list
// are folded on a worker thread; a note that is typed in only loses its own key, folded again
// when next needed. The last result is kept, so that a query that extends the previous one only
// looks again at the notes that matched. A search can also be taken away as a snapshot and run on
// another thread (snapshot(), search()).
class SearchIndex {
    struct Entry {
        SearchKey key;
        bool ready = false;
        quint32 version = 0; // counts the text changes, so that stale background keys are dropped
    };

public:
    SearchIndex();
    ~SearchIndex();
    SearchIndex(const SearchIndex &) = delete;
    SearchIndex &operator=(const SearchIndex &) = delete;

    // The list was replaced by `after`; a note of `before` (found through its path in
    // `indexBefore`) that comes back with the same text keeps its key. The others are folded
    // in the background.
    void replace(const QList<Note> &before, const PathPositions &indexBefore,
                 const QList<Note> &after);
    // A new note was put at the top of the list.
    void insertAtTop();
    // The text of the note at position i changed.
    void invalidate(qsizetype i);
    // The note at `from` of `notes` is now at `to` (QList::move), its text changed or not.
    void move(const QList<Note> &notes, qsizetype from, qsizetype to, bool textChanged);

    // Positions in `notes` (the list this index is parallel to) of the notes whose text contains
    // the query, ignoring case and Vietnamese diacritics, ascending. Blank queries give every note.
    QList<int> filteredRows(const QList<Note> &notes, const QString &query) const;
    // The same notes themselves.
    QList<Note> filtered(const QList<Note> &notes, const QString &query) const;
    // Whether the note at position i is one that filteredRows would give; looks at no other note.
    bool matches(const QList<Note> &notes, qsizetype i, const QString &query) const;

    // Counts the changes of the list and of its texts: a snapshot taken before one is stale.
    quint64 generation() const { return m_generation; }

    // A search of the notes as they were when it was taken. It shares the notes and keys with
    // the store (copied only when either side changes them), so taking it costs little, and it
    // reads nothing else: search() may run it on any thread.
    struct Snapshot {
        QString query;
        SearchNeedle needle;
        QList<Note> notes;
        QList<Entry> entries;
        // The background folding under way, and where its texts sit in the list.
        std::shared_ptr<SearchKeyJob> job;
        QList<int> jobRows;
        QList<quint32> jobVersions;
        int jobShift = 0;
        // Only these positions can match (the last result, which the query extends); all if none.
        std::optional<QList<int>> candidates;
        quint64 generation = 0;
        // The text a search of it reads at most, in bytes (keys, or UTF-16 texts still to fold).
        qsizetype bytesToScan() const;
    };
    Snapshot snapshot(const QList<Note> &notes, const QString &query) const;
    // Given the first rows of an answer as soon as they are known, on the scanning thread.
    using FirstRows = std::function<void(const QList<int> &rows)>;
    // The positions that filteredRows would give for the snapshot's notes, ascending; none when
    // `cancelled` turned true meanwhile. Splits the scan of many notes over the cores, in chunks
    // from the top of the list down; a note whose key the background folding has not reached yet
    // is folded by the scan, for the job (never twice, and never waited for beyond a note another
    // thread is folding). When `first` is given, it is called once, on a scanning thread, with the
    // first `firstCount` positions of the answer as soon as they are known, if there are that many.
    static std::optional<QList<int>> search(const Snapshot &snapshot,
                                            const std::atomic<bool> &cancelled,
                                            qsizetype firstCount = 0, const FirstRows &first = {});
    // How many threads search() splits a scan of this many notes over (more when some of them
    // are still being folded in the background, which the scan then folds itself).
    static int partsFor(qsizetype notes, bool folding = false);
    // The paths of the notes at `rows`; any thread (the paths are shared, not copied).
    static QStringList pathsAt(const QList<Note> &notes, const QList<int> &rows);
    // search() on this thread, its result kept as filteredRows keeps it.
    QList<int> searchHere(Snapshot snapshot) const;
    // Keeps the result of a snapshot's search to narrow the next search from, unless the notes
    // changed since the snapshot was taken.
    void adopt(const Snapshot &snapshot, const QList<int> &rows) const;

    // Whether the keys folded in the background have been taken in (for tests and benchmarks).
    bool backgroundDone() const { return !m_job; }
    // Waits for the background folding and takes its keys in.
    void takeBackgroundKeys() const { adoptJob(true); }
    // How many notes searches have looked at so far (for tests and benchmarks).
    qsizetype notesCompared() const { return m_compared; }

private:
    void startJob(const QList<Note> &notes);
    void adoptJob(bool wait) const;
    // Takes in the keys the job has folded so far and lets the rest go.
    void dropJob();
    void takeFoldedKeys() const;
    const SearchKey &keyAt(const QList<Note> &notes, qsizetype i) const;
    void changed()
    {
        m_lastValid = false;
        ++m_generation;
    }

    mutable QList<Entry> m_entries;
    mutable qsizetype m_compared = 0;
    quint64 m_generation = 0;

    mutable std::shared_ptr<SearchKeyJob> m_job;
    // For each text of the job: its position when the job started, and that entry's version.
    mutable QList<int> m_jobRows;
    mutable QList<quint32> m_jobVersions;
    mutable int m_jobShift = 0; // notes put at the top since the job started

    // The last non-blank result, valid until the list or a text changes.
    mutable bool m_lastValid = false;
    mutable QByteArray m_lastBytes;
    mutable QList<int> m_lastRows;
};
