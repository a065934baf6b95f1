// SPDX-License-Identifier: GPL-3.0-or-later
// Built with AVX2 enabled: ByteSearch calls into it only where the processor has AVX2.
#include "store/ByteSearchAvx2.h"

#include "store/ByteSearchScan.h"

#include <immintrin.h>

namespace {

struct Avx2Lanes {
    static constexpr size_t width = 32;
    using Byte = __m256i;
    static Byte splat(char c) { return _mm256_set1_epi8(c); }
    static uint32_t candidates(const char *at, const char *atLast, Byte first, Byte last)
    {
        const __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
        const __m256i ends = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(atLast));
        return uint32_t(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(starts, first), _mm256_cmpeq_epi8(ends, last))));
    }
};

} // namespace

const char *ByteSearchAvx2::find(const char *haystack, size_t size, const char *needle,
                                 size_t needleSize)
{
    return findWith<Avx2Lanes, Sse2Lanes>(haystack, size, needle, needleSize);
}
