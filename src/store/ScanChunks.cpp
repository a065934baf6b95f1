// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/ScanChunks.h"

// Hands out positions in chunks through an atomic counter and joins the rows found in position
// order, whichever thread ends first; 300 positions in chunks of 128 make 3, the last holding 44.
ScanChunks::ScanChunks(qsizetype count, qsizetype chunkSize)
    : m_count(count)
    , m_chunkSize(chunkSize)
    , m_rows(size_t((count + chunkSize - 1) / chunkSize))
    , m_done(m_rows.size(), false)
{
}

std::optional<ScanChunks::Chunk> ScanChunks::take()
{
    const qsizetype index = m_next.fetch_add(1, std::memory_order_relaxed);
    if (index >= qsizetype(m_rows.size()))
        return std::nullopt;
    const qsizetype begin = index * m_chunkSize;
    return Chunk{index, begin, std::min(begin + m_chunkSize, m_count)};
}

std::optional<QList<int>> ScanChunks::done(const Chunk &chunk, qsizetype firstCount)
{
    if (firstCount <= 0)
        return std::nullopt;
    const std::lock_guard lock(m_mutex);
    m_done[size_t(chunk.index)] = true;
    if (m_firstGiven)
        return std::nullopt;
    // With chunks 0 and 2 done this stops at 1; finishing 1 then counts both. The lock makes rows
    // written by other threads visible here.
    while (m_leading < m_done.size() && m_done[m_leading])
        m_leadingRows += m_rows[m_leading++].size();
    if (m_leadingRows < firstCount)
        return std::nullopt;
    m_firstGiven = true;
    QList<int> first;
    first.reserve(firstCount);
    // Ends within the leading chunks, as they hold at least firstCount rows.
    for (size_t c = 0; first.size() < firstCount; ++c)
        first.append(m_rows[c].mid(0, firstCount - first.size()));
    return first;
}

// Takes no lock, so the scanning threads must have finished.
QList<int> ScanChunks::all() const
{
    QList<int> rows;
    qsizetype total = 0;
    for (const QList<int> &part : m_rows)
        total += part.size();
    rows.reserve(total);
    for (const QList<int> &part : m_rows)
        rows.append(part);
    return rows;
}
