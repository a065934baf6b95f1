// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SearchIndex.h"

#include "store/SearchKeyJob.h"

#include <numeric>
#include <utility>

SearchIndex::SearchIndex() = default;

SearchIndex::~SearchIndex()
{
    if (m_job)
        m_job->cancel();
}

void SearchIndex::replace(const QList<Note> &before, const QHash<QString, int> &indexBefore,
                          const QList<Note> &after)
{
    adoptJob(false); // keys already folded in the background are kept like any other
    if (m_job) {
        // Its positions belong to the old list; what it has not delivered is folded again.
        m_job->cancel();
        m_job.reset();
    }
    QList<Entry> entries(after.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        const int old = indexBefore.value(after.at(i).path, -1);
        if (old >= 0 && old < m_entries.size() && m_entries.at(old).ready &&
            before.at(old).text == after.at(i).text)
            entries[i] = m_entries.at(old);
    }
    m_entries = std::move(entries);
    forgetLastResult();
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
    std::vector<SearchKey> &keys = m_job->keys();
    for (qsizetype j = 0; j < m_jobRows.size(); ++j) {
        Entry &entry = m_entries[m_jobRows.at(j) + m_jobShift];
        // A note typed in since then has a newer text than the one the worker folded.
        if (!entry.ready && entry.version == m_jobVersions.at(j)) {
            entry.key = std::move(keys[size_t(j)]);
            entry.ready = true;
        }
    }
    m_job.reset();
    m_jobRows.clear();
    m_jobVersions.clear();
}

void SearchIndex::insertAtTop()
{
    m_entries.prepend(Entry());
    ++m_jobShift;
    forgetLastResult();
}

void SearchIndex::invalidate(qsizetype i)
{
    Entry &entry = m_entries[i];
    entry.ready = false;
    entry.key = SearchKey();
    ++entry.version;
    forgetLastResult();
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

QList<int> SearchIndex::filteredRows(const QList<Note> &notes, const QString &query) const
{
    const SearchNeedle needle(query);
    QList<int> rows;
    if (needle.isBlank()) {
        rows.resize(notes.size());
        std::iota(rows.begin(), rows.end(), 0);
        return rows;
    }
    if (needle.needsUtf16()) {
        for (qsizetype i = 0; i < notes.size(); ++i) {
            if (needle.matchesText(notes.at(i).text))
                rows.append(int(i));
        }
        return rows;
    }
    adoptJob(true);
    // Every note that holds the query also holds any part of it: when the last query is part of
    // this one, only its matches can match.
    if (m_lastValid && needle.bytes().contains(m_lastBytes)) {
        for (const int i : std::as_const(m_lastRows)) {
            if (needle.matches(keyAt(notes, i)))
                rows.append(i);
        }
    } else {
        for (qsizetype i = 0; i < notes.size(); ++i) {
            if (needle.matches(keyAt(notes, i)))
                rows.append(int(i));
        }
    }
    m_lastValid = true;
    m_lastBytes = needle.bytes();
    m_lastRows = rows;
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
