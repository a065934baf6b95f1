// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/TextBytesKernels.h"

#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace TextBytesKernels {

namespace {

// Whether any of the eight units is a surrogate (0xD800 to 0xDFFF).
bool holdsSurrogate(__m128i units)
{
    const __m128i top = _mm_and_si128(units, _mm_set1_epi16(short(0xF800)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(top, _mm_set1_epi16(short(0xD800)))) != 0;
}

bool allAscii(__m128i units)
{
    const __m128i high = _mm_and_si128(units, _mm_set1_epi16(short(0xFF80)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
}

// Four units (one per 32-bit lane, none a surrogate) as their UTF-8 bytes, lead byte lowest,
// and each one's byte count.
struct Lanes {
    __m128i bytes;
    __m128i counts;
};

Lanes utf8Of(__m128i c)
{
    const __m128i one = _mm_cmplt_epi32(c, _mm_set1_epi32(0x80));
    const __m128i upToTwo = _mm_cmplt_epi32(c, _mm_set1_epi32(0x800));
    const __m128i mask6 = _mm_set1_epi32(0x3F);
    const __m128i cont = _mm_set1_epi32(0x80);
    const __m128i low6 = _mm_or_si128(_mm_and_si128(c, mask6), cont);
    const __m128i mid6 = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(c, 6), mask6), cont);
    const __m128i two = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(c, 6), _mm_set1_epi32(0xC0)),
                                     _mm_slli_epi32(low6, 8));
    const __m128i three =
        _mm_or_si128(_mm_or_si128(_mm_srli_epi32(c, 12), _mm_set1_epi32(0xE0)),
                     _mm_or_si128(_mm_slli_epi32(mid6, 8), _mm_slli_epi32(low6, 16)));
    const __m128i bytes = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(one, c), _mm_andnot_si128(one, _mm_and_si128(upToTwo, two))),
        _mm_andnot_si128(upToTwo, three));
    // The masks are -1 where true: 3, less one for each.
    const __m128i counts = _mm_add_epi32(_mm_set1_epi32(3), _mm_add_epi32(one, upToTwo));
    return {bytes, counts};
}

// Where each lane's bytes start, from `base` on: the sums of the counts before it.
__m128i startsOf(__m128i counts, __m128i base)
{
    __m128i sums = _mm_add_epi32(counts, _mm_slli_si128(counts, 4));
    sums = _mm_add_epi32(sums, _mm_slli_si128(sums, 8));
    return _mm_add_epi32(base, _mm_sub_epi32(sums, counts));
}

// Eight units that are not all ASCII: each unit's bytes are stored four at a time, every start
// known before the first store, in order so that each overwrites the spare byte before it.
char *encodeMixed(__m128i units, char *out)
{
    const Lanes low = utf8Of(_mm_unpacklo_epi16(units, _mm_setzero_si128()));
    const Lanes high = utf8Of(_mm_unpackhi_epi16(units, _mm_setzero_si128()));
    const __m128i lowStarts = startsOf(low.counts, _mm_setzero_si128());
    const __m128i lowEnd = _mm_shuffle_epi32(_mm_add_epi32(lowStarts, low.counts), 0xFF);
    const __m128i highStarts = startsOf(high.counts, lowEnd);
    alignas(16) uint32_t bytes[8];
    alignas(16) uint32_t starts[8];
    _mm_store_si128(reinterpret_cast<__m128i *>(bytes), low.bytes);
    _mm_store_si128(reinterpret_cast<__m128i *>(bytes + 4), high.bytes);
    _mm_store_si128(reinterpret_cast<__m128i *>(starts), lowStarts);
    _mm_store_si128(reinterpret_cast<__m128i *>(starts + 4), highStarts);
    for (int i = 0; i < 8; ++i)
        std::memcpy(out + starts[i], &bytes[i], 4);
    return out + starts[7] + uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(high.counts, 0xFF)));
}

} // namespace

const char16_t *encodeSse2(const char16_t *in, const char16_t *end, char *&out)
{
    char *o = out;
    for (; end - in >= 8; in += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        if (allAscii(units)) {
            _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(units, units));
            o += 8;
            continue;
        }
        if (holdsSurrogate(units))
            break;
        o = encodeMixed(units, o);
    }
    out = o;
    return in;
}

} // namespace TextBytesKernels
