// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/NoteText.h"

#include "store/Note.h"
#include "ui/ChunkedText.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {

// Keeps a note's text in step with an editor document that shows each line break as one separator.
// Loading splits the text into raw text and a list of the original breaks; each later change is
// narrowed to the characters that differ, mapped through BreakIndex to a range of the note's text,
// and applied there. The raw text, breaks, index, word tally and search key all describe the same
// text, so they must be updated together and in the order the private apply uses.
constexpr QChar separator = QChar::ParagraphSeparator;

// The length of the line break starting at i, or 0 when there is none.
int breakAt(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    // CR LF is one break of length 2; a CR before anything else, or at the end of the text, is a
    // break of 1.
    if (c == u'\r')
        return i + 1 < text.size() && text.at(i + 1) == u'\n' ? 2 : 1;
    return c == u'\n' || c == separator || c == QChar(0xFDD0) || c == QChar(0xFDD1) ? 1 : 0;
}

} // namespace

namespace {

// Long enough that a note of millions of characters has a few thousand chunks to sum, short
// enough that walking one costs a few microseconds.
constexpr qsizetype chunkSize = 2048;

} // namespace

std::vector<BreakIndex::Chunk> BreakIndex::count(const Mark &start, qsizetype length,
                                                 const ChunkedText &raw,
                                                 const QStringList &breaks) const
{
    std::vector<Chunk> chunks;
    qsizetype separators = start.separators;
    // 5000 characters give chunks of 2048, 2048 and 904; a length of 0 gives none.
    for (qsizetype from = start.raw; from < start.raw + length; from += chunkSize) {
        Chunk chunk;
        chunk.raw = std::min(chunkSize, start.raw + length - from);
        for (qsizetype i = from; i < from + chunk.raw; ++i) {
            if (raw.at(i) == separator) {
                // The running count of separators picks the matching entry, so breaks must hold
                // one for each separator in raw. CR LF adds 1 to extra, a single character adds 0.
                chunk.extra += breaks.at(separators++).size() - 1;
                ++chunk.separators;
            }
        }
        chunks.push_back(chunk);
    }
    return chunks;
}

void BreakIndex::reset(const ChunkedText &raw, const QStringList &breaks)
{
    m_chunks = count({}, raw.size(), raw, breaks);
}

size_t BreakIndex::chunkAt(qsizetype position, Mark &start) const
{
    start = {};
    size_t c = 0;
    // After edits a chunk may be shorter than chunkSize, so the place is found by summing and not
    // by division. A position on a boundary belongs to the chunk that starts there; the last chunk
    // is never stepped over, so it also answers for the end.
    for (; c + 1 < m_chunks.size() && start.raw + m_chunks[c].raw <= position; ++c) {
        start.raw += m_chunks[c].raw;
        start.separators += m_chunks[c].separators;
        start.extra += m_chunks[c].extra;
    }
    return c;
}

BreakIndex::Mark BreakIndex::markAt(qsizetype at, const ChunkedText &raw,
                                    const QStringList &breaks) const
{
    Mark mark;
    chunkAt(at, mark);
    // A separator at `at` itself is not counted: the mark tells only what lies before it.
    for (; mark.raw < at; ++mark.raw) {
        if (raw.at(mark.raw) == separator)
            mark.extra += breaks.at(mark.separators++).size() - 1;
    }
    return mark;
}

void BreakIndex::replaced(qsizetype position, qsizetype removed, qsizetype added,
                          const ChunkedText &raw, const QStringList &breaks)
{
    // An empty text has no chunks, so the first insertion counts everything.
    if (m_chunks.empty()) {
        m_chunks = count({}, raw.size(), raw, breaks);
        return;
    }
    Mark start;
    const size_t first = chunkAt(position, start);
    Mark last;
    // The chunks still describe the text before the change, so both ends are looked up in old
    // positions. The start mark lies before the change and holds for the new text too.
    const size_t end = chunkAt(position + removed, last) + 1;
    qsizetype length = 0;
    for (size_t c = first; c < end; ++c)
        length += m_chunks[c].raw;
    // With chunks of 2048, 2048 and 904, replacing 10 characters at 2040 by 3 recounts the first
    // two as 4089 characters: 2048 and 2041. Later chunks hold only their own counts, so they need
    // no shift.
    const std::vector<Chunk> counted = count(start, length - removed + added, raw, breaks);
    m_chunks.erase(m_chunks.begin() + qsizetype(first), m_chunks.begin() + qsizetype(end));
    m_chunks.insert(m_chunks.begin() + qsizetype(first), counted.begin(), counted.end());
}

void NoteText::reset(const QString &text)
{
    m_text.reset(text);
    QString raw;
    raw.reserve(text.size());
    m_breaks.clear();
    for (qsizetype i = 0; i < text.size();) {
        const int length = breakAt(text, i);
        if (length) {
            // Keeps the break exactly as the note has it; "a\r\nb" becomes three raw characters
            // and one entry of two.
            m_breaks.append(text.mid(i, length));
            raw.append(separator);
            i += length;
        } else {
            raw.append(text.at(i));
            ++i;
        }
    }
    m_raw.reset(raw);
    m_words.reset(text);
    m_index.reset(m_raw, m_breaks);
    m_key.reset(text);
    m_changed = false;
    // A single CR LF anywhere makes new breaks CR LF; a note with only lone CRs gets LF.
    m_newBreak =
        text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

void NoteText::apply(int position, int removed, int added, const QString &raw)
{
    apply(
        position, removed, added, raw.size(),
        [&raw](qsizetype from, qsizetype count) { return raw.mid(from, count); },
        [&raw] { return raw; });
}

void NoteText::apply(int position, int removed, int added, QTextDocument &document)
{
    // The raw text leaves out the separator that closes the last block.
    apply(
        position, removed, added, document.characterCount() - 1,
        [&document](qsizetype from, qsizetype count) {
        // selectedText() gives block separators as U+2029, the same form m_raw holds.
        QTextCursor cursor(&document);
        cursor.setPosition(int(from));
        cursor.setPosition(int(from + count), QTextCursor::KeepAnchor);
        return cursor.selectedText();
        },
        [&document] { return document.toRawText(); });
}

void NoteText::apply(int position, int removed, int added, qsizetype rawSize, const Reader &read,
                     const std::function<QString()> &wholeRaw)
{
    // This is a reference, so it shows the old text only until m_raw.replace below; all comparing
    // must come before that.
    const ChunkedText &old = m_raw;
    // The document may report more than changed (its final separator, a format change):
    // keep the range inside both texts and drop what is the same on either side.
    position = qBound(0, position, int(qMin(old.size(), rawSize)));
    removed = qBound(0, removed, int(old.size()) - position);
    added = qBound(0, added, int(rawSize) - position);
    QString came;
    if (int(old.size()) - removed + added == rawSize) {
        came = read(position, added);
    } else {
        // Not what the document said: the whole span between the common ends changed.
        const QString raw = wholeRaw();
        // Only the common start is skipped here; the loops below trim the common end.
        position = 0;
        while (position < old.size() && position < raw.size() &&
               old.at(position) == raw.at(position))
            ++position;
        removed = int(old.size()) - position;
        added = int(raw.size()) - position;
        came = raw.mid(position);
    }
    qsizetype skipped = 0;
    // Trimming is more than a saving: a separator left in the range would lose its original break
    // and come back as m_newBreak.
    while (removed > 0 && added > 0 && old.at(position) == came.at(skipped)) {
        ++position;
        ++skipped;
        --removed;
        --added;
    }
    while (removed > 0 && added > 0 &&
           old.at(position + removed - 1) == came.at(skipped + added - 1)) {
        --removed;
        --added;
    }

    // Both marks must be taken while m_raw, m_breaks and m_index still agree on the old text.
    const BreakIndex::Mark start = markAt(position);
    const BreakIndex::Mark end = markAt(position + removed);
    const qsizetype before = start.separators;
    const qsizetype gone = end.separators - before;
    // In "a\r\nb\r\nc", removing "b" and its break is raw position 2, length 2. The marks hold
    // extra 1 and 2, so the note's text loses 3 characters from 3 on.
    const qsizetype from = position + start.extra;
    const qsizetype length = removed + end.extra - start.extra;

    const QStringView rawInserted = QStringView(came).mid(skipped, added);
    m_raw.replace(position, removed, rawInserted);
    const int comes = int(rawInserted.count(separator));
    QString inserted = rawInserted.toString();
    if (comes > 0)
        inserted.replace(separator, m_newBreak);

    // The tally is told before the edit, with the old text, and again after it, with the new one.
    m_words.replacing(m_text, from, length);
    m_text.replace(from, length, inserted);
    m_words.replaced(m_text, inserted.size());
    m_key.replace(from, length, inserted.size(),
                  [this](qsizetype at, qsizetype count) { return m_text.mid(at, count); });
    // A report that trims down to nothing, such as a format change, does not mark the note as
    // changed.
    if (length > 0 || !inserted.isEmpty())
        m_changed = true;
    // Old breaks go before new ones come, as both use the same index.
    if (gone > 0)
        m_breaks.remove(before, gone);
    if (comes > 0)
        m_breaks.insert(before, comes, m_newBreak);
    // Comes last, since it counts from the new raw text and the new breaks.
    m_index.replaced(position, removed, added, m_raw, m_breaks);
}

QString NoteText::head() const
{
    const qsizetype length =
        Note::headLength(m_text.size(), [this](qsizetype i) { return m_text.at(i); });
    return m_text.mid(0, length);
}
