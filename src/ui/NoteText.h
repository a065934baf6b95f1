// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/SearchKey.h"
#include "store/TypedText.h"
#include "ui/ChunkedText.h"
#include "ui/WordTally.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QTextDocument;

// Where the line breaks of an editor's raw text lie, so that a position of the raw text (one
// U+2029 per break) maps to one of the note's own text (each break as the note has it) without
// walking the text from its start. The raw text is cut into chunks of a few thousand characters,
// each with the separators it holds and how many characters longer than one their breaks are;
// a change counts again only the chunks it touched.
class BreakIndex {
public:
    // A place in the raw text with what lies before it: the separators, and how many characters
    // longer than one the note's breaks for them are.
    struct Mark {
        qsizetype raw = 0;
        qsizetype separators = 0;
        qsizetype extra = 0;
    };

    // raw is the whole raw text, breaks the note's break for each of its separators in order.
    void reset(const ChunkedText &raw, const QStringList &breaks);
    // The place `at` of the raw text: the chunks before it are summed, the rest of its own chunk
    // is walked.
    Mark markAt(qsizetype at, const ChunkedText &raw, const QStringList &breaks) const;
    // After a change (raw and breaks as they are now): `removed` characters from `position` on,
    // counted in the raw text before the change, were replaced by `added` others.
    void replaced(qsizetype position, qsizetype removed, qsizetype added, const ChunkedText &raw,
                  const QStringList &breaks);

private:
    struct Chunk {
        qsizetype raw = 0;
        qsizetype separators = 0;
        qsizetype extra = 0;
    };
    // The chunk holding position (the last one for the end), and the mark at its start.
    size_t chunkAt(qsizetype position, Mark &start) const;
    // Counts `length` characters of raw from `start` on into chunks.
    std::vector<Chunk> count(const Mark &start, qsizetype length, const ChunkedText &raw,
                             const QStringList &breaks) const;

    std::vector<Chunk> m_chunks;
};

// The note's own text behind an editor document. A QTextDocument turns every line break it knows
// (LF, CR, CR LF, U+2029 and the noncharacters U+FDD0 and U+FDD1) into one block separator and
// hands each back as U+2029. This keeps the note's text together with the break each separator
// stood for, and applies every change of the document to that text alone, so that characters
// the user did not touch stay exactly as they were.
class NoteText final : public TypedText {
public:
    // The text just loaded into the document.
    void reset(const QString &text);

    // The document changed at position: removed characters went, added ones came; raw is the
    // document's whole raw text after the change (QTextDocument::toRawText()).
    void apply(int position, int removed, int added, const QString &raw);
    // The same from the document itself, reading only the added characters: a keystroke costs
    // the same whatever the length of the note.
    void apply(int position, int removed, int added, QTextDocument &document);

    // The whole text (a copy: the text is kept in chunks).
    QString text() const override { return m_text.toString(); }
    qsizetype size() const { return m_text.size(); }
    // The start of the text that holds its title and preview (Note::headLength).
    QString head() const override;
    // Whether the text changed since the last call (or the last reset).
    bool takeChanged() { return std::exchange(m_changed, false); }
    // What the document holds: the text with each line break as one U+2029.
    QString raw() const { return m_raw.toString(); }
    // The number of words of the text (WordCount::count), kept up to date change by change.
    qsizetype words() const { return m_words.words(); }
    // The text's search key (SearchKey), kept up to date change by change.
    const QByteArray &searchKey() const override { return m_key.bytes(); }

private:
    // Reads `count` characters of the changed raw text from `from` on.
    using Reader = std::function<QString(qsizetype from, qsizetype count)>;
    void apply(int position, int removed, int added, qsizetype rawSize, const Reader &read,
               const std::function<QString()> &wholeRaw);
    BreakIndex::Mark markAt(qsizetype raw) const { return m_index.markAt(raw, m_raw, m_breaks); }

    ChunkedText m_text;
    ChunkedText m_raw;
    QStringList m_breaks; // the note's break for each separator of m_raw, in order
    QString m_newBreak;   // for breaks the user types
    WordTally m_words;
    BreakIndex m_index;
    ChangingKey m_key;
    bool m_changed = false;
};
