// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ChunkedText.h"

#include <algorithm>

namespace {

// A chunk is cut in two past twice this, and joined with its neighbour below a quarter of it:
// a change copies a few kilobytes, and a note of millions of characters has a few thousand
// chunks to step over.
constexpr qsizetype chunkSize = 2048;

// Cuts text into chunks of about chunkSize, appended to chunks.
void cut(QStringView text, std::vector<QString> &chunks)
{
    const qsizetype count = std::max<qsizetype>(1, (text.size() + chunkSize - 1) / chunkSize);
    for (qsizetype n = 0, from = 0; n < count; ++n) {
        const qsizetype to = text.size() * (n + 1) / count;
        chunks.push_back(text.mid(from, to - from).toString());
        from = to;
    }
}

} // namespace

void ChunkedText::reset(const QString &text)
{
    m_chunks.clear();
    cut(text, m_chunks);
    m_size = text.size();
    m_seen = 0;
    m_seenStart = 0;
}

void ChunkedText::seek(qsizetype i) const
{
    while (m_seen + 1 < m_chunks.size() && i >= m_seenStart + m_chunks[m_seen].size()) {
        m_seenStart += m_chunks[m_seen].size();
        ++m_seen;
    }
    while (m_seen > 0 && i < m_seenStart) {
        --m_seen;
        m_seenStart -= m_chunks[m_seen].size();
    }
}

void ChunkedText::replace(qsizetype from, qsizetype removed, QStringView inserted)
{
    seek(from);
    size_t first = m_seen;
    qsizetype start = m_seenStart;
    // A change at a chunk's very start goes into the chunk before, which then grows at its end.
    if (from == start && first > 0) {
        --first;
        start -= m_chunks[first].size();
    }
    // The chunks the removed characters reach into, and the one after when the change would
    // leave a small chunk behind.
    size_t end = first;
    qsizetype length = 0;
    while (end < m_chunks.size() && (start + length < from + removed || end == first)) {
        length += m_chunks[end].size();
        ++end;
    }
    if (length - removed + inserted.size() < chunkSize / 4) {
        if (end < m_chunks.size()) {
            length += m_chunks[end++].size();
        } else if (first > 0) {
            --first;
            start -= m_chunks[first].size();
            length += m_chunks[first].size();
        }
    }

    const qsizetype offset = from - start;
    if (end == first + 1 && length - removed + inserted.size() <= 2 * chunkSize) {
        // The usual keystroke: the one chunk changes in place.
        m_chunks[first].replace(offset, removed, inserted.data(), inserted.size());
    } else {
        QString joined;
        joined.reserve(length - removed + inserted.size());
        for (size_t c = first; c < end; ++c)
            joined.append(m_chunks[c]);
        joined.replace(offset, removed, inserted.data(), inserted.size());
        std::vector<QString> chunks;
        cut(joined, chunks);
        m_chunks.erase(m_chunks.begin() + qsizetype(first), m_chunks.begin() + qsizetype(end));
        m_chunks.insert(m_chunks.begin() + qsizetype(first),
                        std::make_move_iterator(chunks.begin()),
                        std::make_move_iterator(chunks.end()));
    }
    m_size += inserted.size() - removed;
    m_seen = first;
    m_seenStart = start;
}

QString ChunkedText::mid(qsizetype from, qsizetype count) const
{
    QString text;
    text.reserve(count);
    if (count <= 0)
        return text;
    seek(from);
    qsizetype offset = from - m_seenStart;
    for (size_t c = m_seen; c < m_chunks.size() && text.size() < count; ++c) {
        text.append(QStringView(m_chunks[c]).mid(offset, count - text.size()));
        offset = 0;
    }
    return text;
}
