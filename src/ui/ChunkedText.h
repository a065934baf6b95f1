// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// A long text kept in chunks of a few thousand characters, so that a change anywhere costs the
// chunk it lands in and the list of chunks, never the text after it: typing in the middle of a
// long note, or after the cursor jumped across it, moves a few kilobytes.
class ChunkedText {
public:
    void reset(const QString &text);

    qsizetype size() const { return m_size; }
    // Reading near the last place read (or changed) finds its chunk at once.
    QChar at(qsizetype i) const
    {
        if (i < m_seenStart || i >= m_seenStart + m_chunks[m_seen].size())
            seek(i);
        return m_chunks[m_seen].at(i - m_seenStart);
    }

    // Replaces `removed` characters from `from` on by `inserted`.
    void replace(qsizetype from, qsizetype removed, QStringView inserted);
    // The characters from `from` on, `count` of them (a copy).
    QString mid(qsizetype from, qsizetype count) const;
    // The whole text as one string (a copy).
    QString toString() const { return mid(0, m_size); }

private:
    // Makes the chunk holding i (the last one for the end) the one `at` reads first.
    void seek(qsizetype i) const;

    std::vector<QString> m_chunks{QString()}; // never empty
    qsizetype m_size = 0;
    mutable size_t m_seen = 0;         // the chunk read last
    mutable qsizetype m_seenStart = 0; // and where it starts
};
