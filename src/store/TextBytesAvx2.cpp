// SPDX-License-Identifier: GPL-3.0-or-later
// Built with AVX2 enabled: TextBytes calls into it only where the processor has it.
#include "store/TextBytesKernels.h"

#include <array>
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

bool holdsSurrogate(__m256i units)
{
    const __m256i top = _mm256_and_si256(units, _mm256_set1_epi16(short(0xF800)));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi16(top, _mm256_set1_epi16(short(0xD800)))) != 0;
}

bool allAscii(__m256i units)
{
    return _mm256_testz_si256(units, _mm256_set1_epi16(short(0xFF80))) != 0;
}

__m128i shuffleOf(unsigned index)
{
    return _mm_load_si128(reinterpret_cast<const __m128i *>(packing[index].shuffle.data()));
}

// Eight units, none a surrogate: their UTF-8 four bytes a unit, then each half of four packed
// together and stored whole (up to 12 bytes used of 16).
char *encodeEight(__m128i units, char *out)
{
    const __m256i c = _mm256_cvtepu16_epi32(units);
    const __m256i one = _mm256_cmpgt_epi32(_mm256_set1_epi32(0x80), c);
    const __m256i upToTwo = _mm256_cmpgt_epi32(_mm256_set1_epi32(0x800), c);
    const __m256i mask6 = _mm256_set1_epi32(0x3F);
    const __m256i cont = _mm256_set1_epi32(0x80);
    const __m256i low6 = _mm256_or_si256(_mm256_and_si256(c, mask6), cont);
    const __m256i mid6 = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(c, 6), mask6), cont);
    const __m256i two =
        _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(c, 6), _mm256_set1_epi32(0xC0)),
                        _mm256_slli_epi32(low6, 8));
    const __m256i three =
        _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(c, 12), _mm256_set1_epi32(0xE0)),
                        _mm256_or_si256(_mm256_slli_epi32(mid6, 8), _mm256_slli_epi32(low6, 16)));
    const __m256i bytes = _mm256_blendv_epi8(_mm256_blendv_epi8(three, two, upToTwo), c, one);
    const unsigned ascii = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(one)));
    const unsigned small = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(upToTwo)));
    const unsigned first = (ascii & 0xF) | (small & 0xF) << 4;
    const unsigned second = ascii >> 4 | (small & 0xF0);
    const __m256i shuffles =
        _mm256_inserti128_si256(_mm256_castsi128_si256(shuffleOf(first)), shuffleOf(second), 1);
    const __m256i packed = _mm256_shuffle_epi8(bytes, shuffles);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(packed));
    out += packing[first].size;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_extracti128_si256(packed, 1));
    return out + packing[second].size;
}

} // namespace

const char16_t *encodeAvx2(const char16_t *in, const char16_t *end, char *&out)
{
    char *o = out;
    for (; end - in >= 16; in += 16) {
        const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in));
        if (allAscii(units)) {
            const __m128i bytes =
                _mm_packus_epi16(_mm256_castsi256_si128(units), _mm256_extracti128_si256(units, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), bytes);
            o += 16;
            continue;
        }
        if (holdsSurrogate(units))
            break;
        o = encodeEight(_mm256_castsi256_si128(units), o);
        o = encodeEight(_mm256_extracti128_si256(units, 1), o);
    }
    out = o;
    return in;
}

} // namespace TextBytesKernels
