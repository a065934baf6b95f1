// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/TextBytes.h"

#include <QChar>

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

namespace TextBytes {

namespace {

// Room encodeInto needs beyond three bytes a unit: a unit's bytes are stored four at a time.
constexpr qsizetype slack = 4;

// The UTF-8 of every unit below 0x2000 (ASCII, Latin with its accents, Vietnamese, Greek,
// Cyrillic and more), its bytes in the low three bytes and their count in the top one: a note
// turns between one, two and three bytes every few characters, and a table read does not
// branch on which.
struct Utf8Table {
    static constexpr char16_t end = 0x2000;
    quint32 entry[end];
    Utf8Table()
    {
        for (quint32 c = 0; c < end; ++c) {
            if (c < 0x80)
                entry[c] = c | 1u << 24;
            else if (c < 0x800)
                entry[c] = (0xC0 | c >> 6) | (0x80 | (c & 0x3F)) << 8 | 2u << 24;
            else
                entry[c] = (0xE0 | c >> 12) | (0x80 | ((c >> 6) & 0x3F)) << 8 |
                           (0x80 | (c & 0x3F)) << 16 | 3u << 24;
        }
    }
};

const Utf8Table &utf8Table()
{
    static const Utf8Table table;
    return table;
}

// One unit at or above the table's end (and its pair's low half): three bytes, four for a pair,
// '?' for an unpaired surrogate.
char *encodeHigh(char *out, char32_t c, const char16_t *&in, const char16_t *end,
                 qsizetype &unpaired)
{
    if (!QChar::isSurrogate(c)) {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (QChar::isHighSurrogate(c) && in < end && QChar::isLowSurrogate(*in)) {
        const char32_t full = QChar::surrogateToUcs4(char16_t(c), *in++);
        *out++ = char(0xF0 | (full >> 18));
        *out++ = char(0x80 | ((full >> 12) & 0x3F));
        *out++ = char(0x80 | ((full >> 6) & 0x3F));
        *out++ = char(0x80 | (full & 0x3F));
    } else {
        *out++ = '?';
        ++unpaired;
    }
    return out;
}

// Writes text's UTF-8 at out, which has room for three bytes a unit and `slack` more, an
// unpaired surrogate as '?' (as QString::toUtf8 does), and returns the end; unpaired counts
// those surrogates. Eight ASCII units go at once; a block holding any other unit goes unit by
// unit through the table.
char *encodeInto(char *out, QStringView text, qsizetype &unpaired)
{
    const quint32 *const table = utf8Table().entry;
    const char16_t *in = text.utf16();
    const char16_t *const end = in + text.size();
    const __m128i notAscii = _mm_set1_epi16(short(0xFF80));
    while (in < end) {
        if (end - in >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, notAscii),
                                                  _mm_setzero_si128())) == 0xFFFF) {
                _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(units, units));
                in += 8;
                out += 8;
                continue;
            }
        }
        // A pair's low half may take the block one unit past its eight.
        for (const char16_t *const stop = std::min(in + 8, end); in < stop;) {
            const char32_t c = *in++;
            if (c < Utf8Table::end) {
                const quint32 entry = table[c];
                std::memcpy(out, &entry, 4); // the fourth byte is overwritten next
                out += entry >> 24;
            } else {
                out = encodeHigh(out, c, in, end, unpaired);
            }
        }
    }
    return out;
}

} // namespace

bool encodesTo(QStringView text, QByteArrayView utf8)
{
    // Every code unit takes one to three bytes (a surrogate pair four for two units).
    if (utf8.size() < text.size() || utf8.size() > 3 * text.size())
        return false;
    constexpr qsizetype piece = 4096;
    char buffer[3 * piece + slack];
    qsizetype done = 0; // bytes of utf8 matched so far
    while (!text.isEmpty()) {
        qsizetype units = std::min(piece, text.size());
        // A surrogate pair is encoded together.
        if (units < text.size() && QChar::isHighSurrogate(text.at(units - 1).unicode()))
            --units;
        qsizetype unpaired = 0;
        const qsizetype made = encodeInto(buffer, text.first(units), unpaired) - buffer;
        if (unpaired != 0 || made > utf8.size() - done ||
            std::memcmp(buffer, utf8.data() + done, size_t(made)) != 0)
            return false;
        done += made;
        text = text.sliced(units);
    }
    return done == utf8.size();
}

Encoded encode(QStringView text)
{
    Encoded encoded;
    encoded.bytes.resize(3 * text.size() + slack);
    char *const start = encoded.bytes.data();
    qsizetype unpaired = 0;
    encoded.bytes.truncate(encodeInto(start, text, unpaired) - start);
    encoded.exact = unpaired == 0;
    return encoded;
}

bool Encoded::isEncodingOf(QByteArrayView utf8) const
{
    // memcmp is not given the null data of an empty view.
    return exact && utf8.size() == bytes.size() &&
           (bytes.isEmpty() ||
            std::memcmp(utf8.data(), bytes.constData(), size_t(bytes.size())) == 0);
}

} // namespace TextBytes
