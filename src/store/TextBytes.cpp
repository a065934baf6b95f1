// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/TextBytes.h"

#include <QChar>

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

namespace TextBytes {

namespace {

// Writes text's UTF-8 at out, which has room for three bytes a unit, an unpaired surrogate as
// '?' (as QString::toUtf8 does), and returns the end; unpaired counts those surrogates. ASCII
// goes eight units at a time; a note mixes it with accented letters every few characters, so a
// block ends at its first other unit, which is encoded on its own.
char *encodeInto(char *out, QStringView text, qsizetype &unpaired)
{
    const char16_t *in = text.utf16();
    const char16_t *const end = in + text.size();
    const __m128i notAscii = _mm_set1_epi16(short(0xFF80));
    while (in < end) {
        if (end - in >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
            const unsigned ascii = unsigned(_mm_movemask_epi8(
                _mm_cmpeq_epi16(_mm_and_si128(units, notAscii), _mm_setzero_si128())));
            // All eight as bytes; only those before the first other unit are kept. The room
            // left is at least three bytes for each unit left, so eight bytes fit.
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(units, units));
            const int run = ascii == 0xFFFF ? 8 : __builtin_ctz(~ascii) / 2;
            in += run;
            out += run;
            if (run == 8)
                continue;
        }
        const char32_t c = *in++;
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (!QChar::isSurrogate(c)) {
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
    char buffer[3 * piece];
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
    encoded.bytes.resize(3 * text.size());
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
