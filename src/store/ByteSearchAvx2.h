// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// ByteSearch's AVX2 kernel, in a file of its own because it is built for AVX2: call it only
// where the processor has it.
namespace ByteSearchAvx2 {

const char *find(const char *haystack, size_t size, const char *needle, size_t needleSize);

} // namespace ByteSearchAvx2
