// SPDX-License-Identifier: GPL-3.0-or-later
// Built with AVX2 enabled: TextBytes calls into it only where the processor has it.
#include "store/TextBytesKernels.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include <immintrin.h>

namespace TextBytesKernels {

namespace {

// For four units whose UTF-8 sits four bytes a unit, lead byte first: the byte shuffle that
// packs their bytes together, and how many there are. Indexed by which units are ASCII (bits
// 0-3) and which take at most two bytes (bits 4-7).
struct Packing {
    alignas(16) std::array<uint8_t, 16> shuffle;
    uint32_t size;
};

constexpr std::array<Packing, 256> packings()
{
    std::array<Packing, 256> table{};
    for (unsigned index = 0; index < 256; ++index) {
        Packing &packing = table[index];
        packing.shuffle.fill(0x80); // zero
        unsigned at = 0;
        for (unsigned unit = 0; unit < 4; ++unit) {
            const bool ascii = index >> unit & 1;
            const bool upToTwo = index >> (unit + 4) & 1;
            const unsigned count = ascii ? 1 : upToTwo ? 2 : 3;
            for (unsigned byte = 0; byte < count; ++byte)
                packing.shuffle[at++] = uint8_t(4 * unit + byte);
        }
        packing.size = at;
    }
    return table;
}

constexpr std::array<Packing, 256> packing = packings();

__m128i shuffleOf(unsigned index)
{
    return _mm_load_si128(reinterpret_cast<const __m128i *>(packing[index].shuffle.data()));
}

// The index into `packing` of four units: their ASCII bits and their up-to-two-bytes bits, taken
// from where `bits` holds them (eight of each a half).
unsigned packingOf(uint32_t bits, unsigned ascii, unsigned upToTwo)
{
    return (bits >> ascii & 0xF) | (bits >> upToTwo << 4 & 0xF0);
}

// Sixteen units, none a surrogate. Each unit's first two bytes and its third are made in two
// vectors of 16-bit lanes, interleaved into four bytes a unit (lead byte first), then each four
// units' bytes are packed together and stored whole (up to 12 bytes used of 16).
[[gnu::always_inline]] inline char *encodeSixteen(__m256i c, char *out)
{
    const __m256i one = _mm256_cmpeq_epi16(_mm256_and_si256(c, _mm256_set1_epi16(short(0xFF80))),
                                           _mm256_setzero_si256());
    const __m256i upToTwo = _mm256_cmpeq_epi16(
        _mm256_and_si256(c, _mm256_set1_epi16(short(0xF800))), _mm256_setzero_si256());
    const __m256i mask6 = _mm256_set1_epi16(0x3F);
    const __m256i cont = _mm256_set1_epi16(0x80);
    const __m256i low6 = _mm256_or_si256(_mm256_and_si256(c, mask6), cont);
    const __m256i mid6 = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(c, 6), mask6), cont);
    const __m256i two =
        _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi16(c, 6), _mm256_set1_epi16(0xC0)),
                        _mm256_slli_epi16(low6, 8));
    const __m256i three =
        _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi16(c, 12), _mm256_set1_epi16(0xE0)),
                        _mm256_slli_epi16(mid6, 8));
    const __m256i firstTwo = _mm256_blendv_epi8(_mm256_blendv_epi8(three, two, upToTwo), c, one);
    // Per 128-bit half: units 0-3 of it in `low`, 4-7 in `high`.
    const __m256i low = _mm256_unpacklo_epi16(firstTwo, low6);
    const __m256i high = _mm256_unpackhi_epi16(firstTwo, low6);
    // Per half: ASCII bits in bytes 0-7, up-to-two in 8-15.
    const auto bits = uint32_t(_mm256_movemask_epi8(_mm256_packs_epi16(one, upToTwo)));
    const unsigned units0 = packingOf(bits, 0, 8);
    const unsigned units4 = packingOf(bits, 4, 12);
    const unsigned units8 = packingOf(bits, 16, 24);
    const unsigned units12 = packingOf(bits, 20, 28);
    const __m256i lowPacked =
        _mm256_shuffle_epi8(low, _mm256_inserti128_si256(_mm256_castsi128_si256(shuffleOf(units0)),
                                                         shuffleOf(units8), 1));
    const __m256i highPacked =
        _mm256_shuffle_epi8(high, _mm256_inserti128_si256(_mm256_castsi128_si256(shuffleOf(units4)),
                                                          shuffleOf(units12), 1));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(lowPacked));
    out += packing[units0].size;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(highPacked));
    out += packing[units4].size;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_extracti128_si256(lowPacked, 1));
    out += packing[units8].size;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_extracti128_si256(highPacked, 1));
    return out + packing[units12].size;
}

struct Avx2Block {
    static constexpr std::ptrdiff_t units = 16;
    static __m256i load(const char16_t *in)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in));
    }
    static bool allAscii(__m256i block)
    {
        return _mm256_testz_si256(block, _mm256_set1_epi16(short(0xFF80))) != 0;
    }
    // Whether any unit is a surrogate (0xD800 to 0xDFFF).
    static bool holdsSurrogate(__m256i block)
    {
        const __m256i top = _mm256_and_si256(block, _mm256_set1_epi16(short(0xF800)));
        return _mm256_movemask_epi8(_mm256_cmpeq_epi16(top, _mm256_set1_epi16(short(0xD800)))) != 0;
    }
    static char *encodeAscii(__m256i block, char *out)
    {
        const __m128i bytes =
            _mm_packus_epi16(_mm256_castsi256_si128(block), _mm256_extracti128_si256(block, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes);
        return out + 16;
    }
    static char *encodeMixed(__m256i block, char *out) { return encodeSixteen(block, out); }
};

} // namespace

const char16_t *encodeAvx2(const char16_t *in, const char16_t *end, char *&out)
{
    return encodeBlocks<Avx2Block>(in, end, out);
}

} // namespace TextBytesKernels
