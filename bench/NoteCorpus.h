// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstdint>

// Realistic note texts for benchmarks: mixed Vietnamese and English, about 2.4 KB of UTF-8
// each, with a title line, paragraphs and lists. The same count always gives the same notes.
namespace NoteCorpus {

// Fixed-seed generator with the same sequence on every platform (unlike the standard
// distributions, whose results depend on the library).
class Random {
public:
    explicit Random(std::uint64_t seed)
        : m_state(seed ? seed : 1)
    {
    }

    std::uint32_t below(std::uint32_t bound)
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return std::uint32_t((m_state >> 11) % bound);
    }

    // Uniform in [0, 1).
    double unit() { return double(below(1u << 30)) / double(1u << 30); }

private:
    std::uint64_t m_state;
};

enum class Mix { Vietnamese, English, Mixed };

// One sentence of 6 to 17 words in that language mix, ending with '.' or '!'.
void appendSentence(QByteArray &text, Random &random, Mix mix);

QList<QByteArray> notes(int count);

} // namespace NoteCorpus
