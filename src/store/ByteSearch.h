// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// Substring search over bytes, for the folded search keys. glibc's memmem walks one byte per
// step for the one- and two-byte needles a search field sees first; this compares a vector of
// possible starts at once: where both the needle's first byte and its last byte (at its length
// further) match, the bytes between are compared. The widest kernel the processor runs is
// chosen at start; the answers are those of memmem.
namespace ByteSearch {

enum class Kernel {
    Sse2, // 16 starts a step; every x86-64 processor has it
    Avx2, // 32 starts a step, where the processor has it
};

bool supported(Kernel kernel);
// The kernel find() uses.
Kernel current();
// Makes find() use kernel from now on (tests and benchmarks compare them); false, and nothing
// changed, when this processor cannot run it.
bool use(Kernel kernel);

// The first place where needle occurs in haystack, or nullptr; an empty needle is found at
// the start.
const char *find(const char *haystack, size_t size, const char *needle, size_t needleSize);
// The same with the given kernel, which must be supported.
const char *find(Kernel kernel, const char *haystack, size_t size, const char *needle,
                 size_t needleSize);

} // namespace ByteSearch
