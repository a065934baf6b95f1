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
    m_lastQuery = query;
    m_repeatingSearch = false;
    search(query);
}

void NoteStore::search(const QString &query)
{
    takeTyped();
    SearchIndex::Snapshot taken = m_search.snapshot(m_notes, query);
    if (taken.needle.isBlank() || taken.bytesToScan() <= inlineSearchLimit) {
        if (m_backgroundSearch)
            m_backgroundSearch->cancel();
        const QList<int> rows = m_search.searchHere(std::move(taken));
        answerSearch(query, rows, SearchIndex::pathsAt(m_notes, rows));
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
    const bool current = snapshot.generation == m_search.generation();
    // Bodies read since only add matches, in the same places: the answer is a true one, shown
    // now and completed by another search, so that a read never keeps the answer away.
    const bool onlyBodiesSince =
        snapshot.generation >= m_bodiesSince.first && m_search.generation() == m_bodiesSince.second;
    if (!current && !onlyBodiesSince) {
        search(snapshot.query); // its positions belong to a list that is gone
        return;
    }
    if (current)
        m_search.adopt(snapshot, rows);
    answerSearch(snapshot.query, rows, paths);
    if (!current) {
        m_repeatingSearch = true;
        search(snapshot.query);
    }
}

void NoteStore::firstRowsFound(const SearchIndex::Snapshot &snapshot, const QList<int> &rows,
                               const QStringList &paths)
{
    // Positions of a list that is gone name other notes; the full answer is searched again.
    // A search repeated for bodies read meanwhile changes rows already shown only at its end.
    if (snapshot.generation == m_search.generation() && !m_repeatingSearch)
        emit searchFirstRows(snapshot.query, rows, paths);
}

void NoteStore::answerSearch(const QString &query, const QList<int> &rows, const QStringList &paths)
{
    // A repeat that finds what was already said would only make the list start over.
    if (m_repeatingSearch && m_lastAnswer.query == query && m_lastAnswer.rows == rows &&
        m_lastAnswer.paths == paths)
        return;
    m_lastAnswer = {query, rows, paths};
    emit searchFinished(query, rows, paths);
}
