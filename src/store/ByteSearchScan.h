// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The scan shared by the kernels of ByteSearch, included by the file that builds each one with
// its own instruction set. Everything here has internal linkage: a copy built for AVX2 must
// never be the one a processor without it runs.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

namespace {

// A vector of n bytes, as the compiler's vector extension gives it.
template <size_t n> struct Vector {
    typedef signed char type __attribute__((vector_size(n)));
};

// The bytes whose lanes are all ones, one bit each; each kernel's file gives its own width.
template <size_t n> uint32_t moveMask(typename Vector<n>::type lanes);

template <> inline uint32_t moveMask<16>(Vector<16>::type lanes)
{
    return uint32_t(_mm_movemask_epi8(__builtin_bit_cast(__m128i, lanes)));
}

// width starts compared a step: bit k of candidates(at, atLast, first, last) is set where
// at[k] == first and atLast[k] == last (atLast is at plus the needle's length less one).
template <size_t n> struct Lanes {
    static constexpr size_t width = n;
    using Byte = typename Vector<n>::type;
    static Byte splat(char c)
    {
        Byte lanes;
        std::memset(&lanes, c, n);
        return lanes;
    }
    static Byte load(const char *at)
    {
        Byte lanes;
        std::memcpy(&lanes, at, n);
        return lanes;
    }
    static uint32_t candidates(const char *at, const char *atLast, Byte first, Byte last)
    {
        return moveMask<n>((load(at) == first) & (load(atLast) == last));
    }
};

template <class Lanes>
const char *scanStarts(const char *haystack, size_t size, const char *needle, size_t needleSize)
{
    const size_t distance = needleSize - 1;
    const size_t middle = needleSize > 2 ? needleSize - 2 : 0;
    const size_t starts = size - distance; // the places where the needle could begin
    const typename Lanes::Byte first = Lanes::splat(needle[0]);
    const typename Lanes::Byte last = Lanes::splat(needle[distance]);
    const auto firstMatch = [&](size_t at, uint32_t mask) -> const char * {
        for (; mask != 0; mask &= mask - 1) {
            const char *start = haystack + at + unsigned(__builtin_ctz(mask));
            if (middle == 0 || std::memcmp(start + 1, needle + 1, middle) == 0)
                return start;
        }
        return nullptr;
    };
    size_t at = 0;
    for (; at + Lanes::width <= starts; at += Lanes::width) {
        const uint32_t mask =
            Lanes::candidates(haystack + at, haystack + at + distance, first, last);
        if (mask != 0) {
            if (const char *found = firstMatch(at, mask))
                return found;
        }
    }
    if (at == starts)
        return nullptr;
    // The last starts: one more step that ends at the haystack's end, overlapping the starts
    // already compared, whose bits are dropped.
    const size_t back = starts - Lanes::width;
    const uint32_t seen = uint32_t((uint64_t(1) << (at - back)) - 1);
    const uint32_t mask =
        Lanes::candidates(haystack + back, haystack + back + distance, first, last);
    return firstMatch(back, mask & ~seen);
}

// For haystacks with fewer starts than a vector holds.
inline const char *scanShort(const char *haystack, size_t size, const char *needle,
                             size_t needleSize)
{
    const size_t distance = needleSize - 1;
    const size_t starts = size - distance;
    for (size_t at = 0; at < starts; ++at) {
        if (haystack[at] == needle[0] && haystack[at + distance] == needle[distance] &&
            std::memcmp(haystack + at, needle, needleSize) == 0)
            return haystack + at;
    }
    return nullptr;
}

// The whole search with Lanes, the narrower lanes (if any) for short haystacks.
template <class Lanes, class Narrower = void>
const char *findWith(const char *haystack, size_t size, const char *needle, size_t needleSize)
{
    if (needleSize == 0)
        return haystack;
    if (needleSize > size)
        return nullptr;
    if (size - (needleSize - 1) >= Lanes::width)
        return scanStarts<Lanes>(haystack, size, needle, needleSize);
    if constexpr (!std::is_void_v<Narrower>)
        return findWith<Narrower>(haystack, size, needle, needleSize);
    return scanShort(haystack, size, needle, needleSize);
}

} // namespace
