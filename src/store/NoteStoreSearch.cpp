// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/BackgroundSearch.h"
#include "store/NoteStore.h"

#include <atomic>
#include <utility>

namespace {

// About a millisecond of scanning on a slow machine.
std::atomic<qsizetype> inlineSearchLimit{1 << 20};

} // namespace

void NoteStore::setInlineSearchLimit(qsizetype bytes)
{
    inlineSearchLimit = bytes;
}

QList<Note> NoteStore::filtered(const QString &query) const
{
    takeTyped();
    return m_search.filtered(m_notes, query);
}

QList<int> NoteStore::filteredRows(const QString &query) const
{
    takeTyped();
    return m_search.filteredRows(m_notes, query);
}

bool NoteStore::matches(int i, const QString &query) const
{
    // The note being typed in is looked for in the key its editor keeps: a keystroke with a
    // search active neither copies its text nor folds it again.
    if (m_typed && m_notes.at(i).path == m_typed->path) {
        const SearchNeedle needle(query);
        if (!needle.needsUtf16())
            return needle.matches(m_typed->typing->searchKey());
    }
    takeTyped();
    return m_search.matches(m_notes, i, query);
}

void NoteStore::requestSearch(const QString &query)
{
    takeTyped();
    SearchIndex::Snapshot taken = m_search.snapshot(m_notes, query);
    if (taken.needle.isBlank() || taken.bytesToScan() <= inlineSearchLimit) {
        if (m_backgroundSearch)
            m_backgroundSearch->cancel();
        answerSearch(query, m_search.searchHere(std::move(taken)));
        return;
    }
    if (!m_backgroundSearch) {
        m_backgroundSearch = std::make_unique<BackgroundSearch>(
            [this](const SearchIndex::Snapshot &snapshot, const QList<int> &rows,
                   const QStringList &paths) { searchAnswered(snapshot, rows, paths); },
            firstRowsCount,
            [this](const SearchIndex::Snapshot &snapshot, const QList<int> &rows,
                   const QStringList &paths) { firstRowsFound(snapshot, rows, paths); });
    }
    m_backgroundSearch->start(std::move(taken));
}

void NoteStore::searchAnswered(const SearchIndex::Snapshot &snapshot, const QList<int> &rows,
                               const QStringList &paths)
{
    if (snapshot.generation != m_search.generation()) {
        requestSearch(snapshot.query); // its positions belong to a list that is gone
        return;
    }
    m_search.adopt(snapshot, rows);
    emit searchFinished(snapshot.query, rows, paths);
}

void NoteStore::firstRowsFound(const SearchIndex::Snapshot &snapshot, const QList<int> &rows,
                               const QStringList &paths)
{
    // Positions of a list that is gone name other notes; the full answer is searched again.
    if (snapshot.generation == m_search.generation())
        emit searchFirstRows(snapshot.query, rows, paths);
}

void NoteStore::answerSearch(const QString &query, const QList<int> &rows)
{
    emit searchFinished(query, rows, SearchIndex::pathsAt(m_notes, rows));
}
