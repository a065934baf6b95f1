// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/KernelChoice.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

// Comparing a text in memory with the bytes of a file without decoding them.
namespace TextBytes {

// The vector kernel that makes UTF-8: AVX2 where the processor has it, SSE2 elsewhere.
enum class Kernel {
    Sse2, // 8 units a step; every x86-64 processor has it
    Avx2, // 16 units a step
};
KernelChoice<Kernel> &kernels();

// Whether strict UTF-8 decoding of utf8 gives exactly text: utf8 is the UTF-8 of text, and text
// holds no unpaired surrogate (no valid UTF-8 decodes to one). Encodes the text a piece at a time
// into a small buffer and compares; allocates nothing.
bool encodesTo(QStringView text, QByteArrayView utf8);

// A text's UTF-8, made once for a save: the bytes written, then compared with what the file
// holds byte for byte.
struct Encoded {
    QByteArray bytes;  // an unpaired surrogate is written as '?', as QString::toUtf8 does
    bool exact = true; // false: the text holds an unpaired surrogate, which no file decodes to

    // encodesTo(text, utf8), for the text these bytes were made from.
    bool isEncodingOf(QByteArrayView utf8) const;
};
Encoded encode(QStringView text);

} // namespace TextBytes
