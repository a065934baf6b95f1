// SPDX-License-Identifier: GPL-3.0-or-later
// Built with AVX2 enabled: ByteSearch calls into it only where the processor has AVX2.
#include "store/ByteSearchAvx2.h"

#include "store/ByteSearchScan.h"

#include <immintrin.h>

namespace {

template <> inline uint32_t moveMask<32>(Vector<32>::type lanes)
{
    return uint32_t(_mm256_movemask_epi8(__builtin_bit_cast(__m256i, lanes)));
}

} // namespace

const char *ByteSearchAvx2::find(const char *haystack, size_t size, const char *needle,
                                 size_t needleSize)
{
    return findWith<Lanes<32>, Lanes<16>>(haystack, size, needle, needleSize);
}
