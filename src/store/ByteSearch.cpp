// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/ByteSearch.h"

#include "store/ByteSearchAvx2.h"
#include "store/ByteSearchScan.h"

#include <atomic>

namespace ByteSearch {

namespace {

// Picks a kernel once from the processor's features and routes searches to it: find() without a
// kernel loads the shared choice, which use() replaces only after supported() agrees.
bool hasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

std::atomic<Kernel> &chosen()
{
    static std::atomic<Kernel> kernel{hasAvx2() ? Kernel::Avx2 : Kernel::Sse2};
    return kernel;
}

} // namespace

bool supported(Kernel kernel)
{
    static const bool avx2 = hasAvx2();
    return kernel == Kernel::Sse2 || avx2;
}

Kernel current()
{
    // Relaxed order is enough because the value guards no other data.
    return chosen().load(std::memory_order_relaxed);
}

bool use(Kernel kernel)
{
    if (!supported(kernel))
        return false;
    chosen().store(kernel, std::memory_order_relaxed);
    return true;
}

const char *find(Kernel kernel, const char *haystack, size_t size, const char *needle,
                 size_t needleSize)
{
    if (kernel == Kernel::Avx2)
        return ByteSearchAvx2::find(haystack, size, needle, needleSize);
    // With no narrower width given, fewer than 16 possible starts are scanned singly: 17 bytes and
    // a 3-byte needle leave 15.
    return findWith<Lanes<16>>(haystack, size, needle, needleSize);
}

const char *find(const char *haystack, size_t size, const char *needle, size_t needleSize)
{
    return find(current(), haystack, size, needle, needleSize);
}

} // namespace ByteSearch
