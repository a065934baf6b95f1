// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/NoteText.h"

#include "store/Note.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {

// Keeps a note's text in step with an editor document that holds one separator per line break. The
// raw text and the note's text are stored side by side, and the list of breaks tells what each raw
// separator stands for. reset() builds all of them from a loaded text. Both public apply()
// overloads hand a change to the private one, which trims it to what differs, turns raw positions
// into note positions through markAt(), and updates texts, breaks, words and mark together.
constexpr QChar separator = QChar::ParagraphSeparator;

// The length of the line break starting at i, or 0 when there is none.
int breakAt(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    // CR LF is one break of length 2, so its LF is not counted again.
    if (c == u'\r')
        return i + 1 < text.size() && text.at(i + 1) == u'\n' ? 2 : 1;
    return c == u'\n' || c == separator || c == QChar(0xFDD0) || c == QChar(0xFDD1) ? 1 : 0;
}

} // namespace

// For "a", CR LF, "b", LF, "c" the note's text has 6 characters and the raw text 5, with CR LF and
// LF in the list of breaks.
void NoteText::reset(const QString &text)
{
    m_text.reset(text);
    QString raw;
    raw.reserve(text.size());
    m_breaks.clear();
    for (qsizetype i = 0; i < text.size();) {
        const int length = breakAt(text, i);
        if (length) {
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
    m_mark = {};
    m_changed = false;
    // One CR LF anywhere makes new breaks CR LF; a text with other breaks or none gets LF.
    m_newBreak =
        text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

// Starts from the beginning when that is nearer: with the last mark at 100, place 30 is reached
// from 0 and place 80 by going back 20. raw must lie within m_raw.
NoteText::Mark NoteText::markAt(qsizetype raw) const
{
    Mark mark = raw < m_mark.raw / 2 ? Mark() : m_mark;
    for (; mark.raw < raw; ++mark.raw) {
        if (m_raw.at(mark.raw) == separator)
            mark.extra += m_breaks.at(mark.separators++).size() - 1;
    }
    while (mark.raw > raw) {
        if (m_raw.at(--mark.raw) == separator)
            mark.extra -= m_breaks.at(--mark.separators).size() - 1;
    }
    return mark;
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
        // selectedText() gives block breaks as U+2029, the same separator as the raw text.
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
    const GapText &old = m_raw;
    // The document may report more than changed (its final separator, a format change):
    // keep the range inside both texts and drop what is the same on either side.
    position = qBound(0, position, int(qMin(old.size(), rawSize)));
    removed = qBound(0, removed, int(old.size()) - position);
    added = qBound(0, added, int(rawSize) - position);
    QString came;
    // The sizes must add up: 10 characters with 2 removed and 3 added have to make 11.
    if (int(old.size()) - removed + added == rawSize) {
        came = read(position, added);
    } else {
        // Not what the document said: the whole span between the common ends changed.
        const QString raw = wholeRaw();
        position = 0;
        while (position < old.size() && position < raw.size() &&
               old.at(position) == raw.at(position))
            ++position;
        // Only the common start is skipped here; the loops below drop the common end.
        removed = int(old.size()) - position;
        added = int(raw.size()) - position;
        came = raw.mid(position);
    }
    // Trimming also protects breaks, since a separator that stays in the range would come back as
    // m_newBreak. If "abc" is reported as replaced by "abXc", only the X is left to insert.
    qsizetype skipped = 0;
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

    // Both marks are taken before anything is replaced, because markAt() reads the old raw text
    // and its breaks.
    const Mark start = markAt(position);
    const Mark end = markAt(position + removed);
    const qsizetype before = start.separators;
    const qsizetype gone = end.separators - before;
    const qsizetype from = position + start.extra;
    // Deleting the separator of a CR LF removes 1 raw character, but 1 + 1 - 0 = 2 from the note.
    const qsizetype length = removed + end.extra - start.extra;

    const QStringView rawInserted = QStringView(came).mid(skipped, added);
    m_raw.replace(position, removed, rawInserted);
    const int comes = int(rawInserted.count(separator));
    QString inserted = rawInserted.toString();
    if (comes > 0)
        inserted.replace(separator, m_newBreak);

    // The tally needs the text both before and after the replacement, so these three calls keep
    // their order.
    m_words.replacing(m_text, from, length);
    m_text.replace(from, length, inserted);
    m_words.replaced(m_text, inserted.size());
    if (length > 0 || !inserted.isEmpty())
        m_changed = true;
    // Old breaks go out before new ones come in at the same index, so the list stays in the order
    // of the separators.
    if (gone > 0)
        m_breaks.remove(before, gone);
    if (comes > 0)
        m_breaks.insert(before, comes, m_newBreak);
    // The end of the insertion, worked out without walking: a CR LF break typed at 5 with none
    // before it gives 6, 1 and 1.
    m_mark = {position + added, before + comes, start.extra + comes * (m_newBreak.size() - 1)};
}

QString NoteText::head() const
{
    // Most often the gap lies past the head (typing further down): no need to look beyond it.
    const QStringView before = m_text.beforeGap();
    const qsizetype inBefore =
        Note::headLength(before.size(), [&](qsizetype i) { return before[i]; });
    // A head that fills the whole part before the gap may go on behind it, so it is then measured
    // on the full text.
    if (inBefore < before.size())
        return before.left(inBefore).toString();
    const qsizetype length =
        Note::headLength(m_text.size(), [this](qsizetype i) { return m_text.at(i); });
    QString head;
    head.reserve(length);
    for (qsizetype i = 0; i < length; ++i)
        head.append(m_text.at(i));
    return head;
}
