// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// The vector halves of TextBytes' UTF-8 encoder. Each writes whole blocks of units that hold no
// surrogate, and stops before the first block that holds one or that the text cannot fill, for
// the caller to encode unit by unit. Every unit then takes one to three bytes; the stores may
// reach `slack` bytes past the three a unit the block took.
namespace TextBytesKernels {

constexpr std::ptrdiff_t slack = 16;

// 8 units a step; every x86-64 processor has SSE2.
const char16_t *encodeSse2(const char16_t *in, const char16_t *end, char *&out);
// 16 units a step, built for AVX2: call it only where the processor has it.
const char16_t *encodeAvx2(const char16_t *in, const char16_t *end, char *&out);

// The loop both kernels share. Block gives the units a step takes (`units`) and, for a vector of
// them, load, allAscii, holdsSurrogate, and encodeAscii and encodeMixed, which return the end.
template <typename Block>
const char16_t *encodeBlocks(const char16_t *in, const char16_t *end, char *&out)
{
    char *o = out;
    for (; end - in >= Block::units; in += Block::units) {
        const auto units = Block::load(in);
        if (Block::allAscii(units))
            o = Block::encodeAscii(units, o);
        else if (Block::holdsSurrogate(units))
            break;
        else
            o = Block::encodeMixed(units, o);
    }
    out = o;
    return in;
}

} // namespace TextBytesKernels
