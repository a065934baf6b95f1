// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class ChunkedText;

// The word count of a text that changes a little at a time. A change can only alter the words of
// the lines it touches: after a line feed (or U+2028, U+2029) a new user-perceived character always
// begins and no word goes on, so the count of everything outside those lines stays as it was.
// Each change recounts those lines alone, and typing costs the same in a long note as in a short
// one.
class WordTally {
public:
    // Counts the whole text.
    void reset(const QString &text);

    // Before text changes: the removed characters from `from` on are about to be replaced.
    void replacing(const ChunkedText &text, qsizetype from, qsizetype removed);
    // After that change, with `added` characters where the removed ones were.
    void replaced(const ChunkedText &text, qsizetype added);

    qsizetype words() const { return m_words; }

private:
    qsizetype m_words = 0;
    qsizetype m_start = 0; // the lines being changed: from m_start to m_end, of the text before
    qsizetype m_end = 0;
    qsizetype m_removed = 0;
};
