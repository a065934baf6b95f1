// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WordTally.h"

#include "ui/ChunkedText.h"
#include "ui/WordCount.h"

namespace {

qsizetype wordsIn(const ChunkedText &text, qsizetype from, qsizetype to)
{
    // A piece that starts at the text's start or just after a line end counts as the whole does.
    return WordCount::count(text.mid(from, to - from));
}

} // namespace

void WordTally::reset(const QString &text)
{
    m_words = WordCount::count(text);
}

void WordTally::replacing(const ChunkedText &text, qsizetype from, qsizetype removed)
{
    m_start = from;
    while (m_start > 0 && !WordCount::endsLine(text.at(m_start - 1)))
        --m_start;
    m_end = from + removed;
    while (m_end < text.size() && !WordCount::endsLine(text.at(m_end)))
        ++m_end;
    if (m_end < text.size())
        ++m_end; // the line end itself, so that the next line starts outside the piece
    m_removed = removed;
    m_words -= wordsIn(text, m_start, m_end);
}

void WordTally::replaced(const ChunkedText &text, qsizetype added)
{
    m_words += wordsIn(text, m_start, m_end - m_removed + added);
}
