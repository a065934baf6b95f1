// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/TextBytesKernels.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace TextBytesKernels {

namespace {

// Eight units that are not all ASCII, none a surrogate. Each unit's first two bytes and its
// third are made in 16-bit lanes and interleaved into four bytes a unit (lead byte first); every
// start is summed before the first store, and each pair of units is stored in one piece of eight
// bytes, in order, so that each overwrites the spare bytes before it.
[[gnu::always_inline]] inline char *encodeMixed(__m128i c, char *out)
{
    const __m128i one =
        _mm_cmpeq_epi16(_mm_and_si128(c, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128());
    const __m128i upToTwo =
        _mm_cmpeq_epi16(_mm_and_si128(c, _mm_set1_epi16(short(0xF800))), _mm_setzero_si128());
    const __m128i mask6 = _mm_set1_epi16(0x3F);
    const __m128i cont = _mm_set1_epi16(0x80);
    const __m128i low6 = _mm_or_si128(_mm_and_si128(c, mask6), cont);
    const __m128i mid6 = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(c, 6), mask6), cont);
    const __m128i two = _mm_or_si128(_mm_or_si128(_mm_srli_epi16(c, 6), _mm_set1_epi16(0xC0)),
                                     _mm_slli_epi16(low6, 8));
    const __m128i three = _mm_or_si128(_mm_or_si128(_mm_srli_epi16(c, 12), _mm_set1_epi16(0xE0)),
                                       _mm_slli_epi16(mid6, 8));
    const __m128i firstTwo = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(one, c), _mm_andnot_si128(one, _mm_and_si128(upToTwo, two))),
        _mm_andnot_si128(upToTwo, three));
    // The masks are -1 where true: 3, less one for each; then the sums of the counts before each.
    const __m128i counts = _mm_add_epi16(_mm_set1_epi16(3), _mm_add_epi16(one, upToTwo));
    __m128i sums = _mm_add_epi16(counts, _mm_slli_si128(counts, 2));
    sums = _mm_add_epi16(sums, _mm_slli_si128(sums, 4));
    sums = _mm_add_epi16(sums, _mm_slli_si128(sums, 8));
    // Two units a store: the second's bytes shifted past the first's.
    alignas(16) uint64_t pairs[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(pairs), _mm_unpacklo_epi16(firstTwo, low6));
    _mm_store_si128(reinterpret_cast<__m128i *>(pairs + 2), _mm_unpackhi_epi16(firstTwo, low6));
    const auto pairOf = [&](int k, unsigned start, unsigned middle) {
        const unsigned bits = 8 * (middle - start);
        const uint64_t bytes = (pairs[k] & ((uint64_t(1) << bits) - 1)) | (pairs[k] >> 32) << bits;
        std::memcpy(out + start, &bytes, 8);
    };
    const unsigned end0 = unsigned(_mm_extract_epi16(sums, 0));
    const unsigned end1 = unsigned(_mm_extract_epi16(sums, 1));
    const unsigned end2 = unsigned(_mm_extract_epi16(sums, 2));
    const unsigned end3 = unsigned(_mm_extract_epi16(sums, 3));
    const unsigned end4 = unsigned(_mm_extract_epi16(sums, 4));
    const unsigned end5 = unsigned(_mm_extract_epi16(sums, 5));
    const unsigned end6 = unsigned(_mm_extract_epi16(sums, 6));
    pairOf(0, 0, end0);
    pairOf(1, end1, end2);
    pairOf(2, end3, end4);
    pairOf(3, end5, end6);
    return out + _mm_extract_epi16(sums, 7);
}

struct Sse2Block {
    static constexpr std::ptrdiff_t units = 8;
    static __m128i load(const char16_t *in)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
    }
    static bool allAscii(__m128i block)
    {
        const __m128i high = _mm_and_si128(block, _mm_set1_epi16(short(0xFF80)));
        return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
    }
    // Whether any unit is a surrogate (0xD800 to 0xDFFF).
    static bool holdsSurrogate(__m128i block)
    {
        const __m128i top = _mm_and_si128(block, _mm_set1_epi16(short(0xF800)));
        return _mm_movemask_epi8(_mm_cmpeq_epi16(top, _mm_set1_epi16(short(0xD800)))) != 0;
    }
    static char *encodeAscii(__m128i block, char *out)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(block, block));
        return out + 8;
    }
    static char *encodeMixed(__m128i block, char *out)
    {
        return TextBytesKernels::encodeMixed(block, out);
    }
};

} // namespace

const char16_t *encodeSse2(const char16_t *in, const char16_t *end, char *&out)
{
    return encodeBlocks<Sse2Block>(in, end, out);
}

} // namespace TextBytesKernels
