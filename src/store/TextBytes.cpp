// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/TextBytes.h"

#include "store/TextBytesKernels.h"

#include <QChar>

#include <algorithm>
#include <cstring>

namespace TextBytes {

namespace {

using TextBytesKernels::slack;

// One unit that is not ASCII (and its pair's low half): two or three bytes, four for a pair, '?'
// for an unpaired surrogate (as QString::toUtf8 writes it).
char *encodeUnit(char *out, char32_t c, const char16_t *&in, const char16_t *end,
                 qsizetype &unpaired)
{
    if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (!QChar::isSurrogate(c)) {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (QChar::isHighSurrogate(c) && in < end && QChar::isLowSurrogate(*in)) {
        const char32_t full = QChar::surrogateToUcs4(char16_t(c), *in++);
        *out++ = char(0xF0 | (full >> 18));
        *out++ = char(0x80 | ((full >> 12) & 0x3F));
        *out++ = char(0x80 | ((full >> 6) & 0x3F));
        *out++ = char(0x80 | (full & 0x3F));
    } else {
        *out++ = '?';
        ++unpaired;
    }
    return out;
}

// Writes text's UTF-8 at out, which has room for three bytes a unit and `slack` more, and
// returns the end; unpaired counts the unpaired surrogates. The kernel takes whole blocks with
// no surrogate; a block it leaves (one holding a surrogate, or the text's short end) goes unit
// by unit, a pair's low half possibly one unit past it.
char *encodeInto(Kernel kernel, char *out, QStringView text, qsizetype &unpaired)
{
    using Run = const char16_t *(const char16_t *, const char16_t *, char *&);
    Run *const run =
        kernel == Kernel::Avx2 ? &TextBytesKernels::encodeAvx2 : &TextBytesKernels::encodeSse2;
    const qsizetype block = kernel == Kernel::Avx2 ? 16 : 8;
    const char16_t *in = text.utf16();
    const char16_t *const end = in + text.size();
    while (in < end) {
        in = run(in, end, out);
        for (const char16_t *const stop = std::min(in + block, end); in < stop;) {
            const char32_t c = *in++;
            if (c < 0x80)
                *out++ = char(c);
            else
                out = encodeUnit(out, c, in, end, unpaired);
        }
    }
    return out;
}

} // namespace

KernelChoice<Kernel> &kernels()
{
    static KernelChoice<Kernel> choice(Kernel::Sse2, Kernel::Avx2);
    return choice;
}

bool encodesTo(QStringView text, QByteArrayView utf8)
{
    // Every code unit takes one to three bytes (a surrogate pair four for two units).
    if (utf8.size() < text.size() || utf8.size() > 3 * text.size())
        return false;
    constexpr qsizetype piece = 4096;
    char buffer[3 * piece + slack];
    qsizetype done = 0; // bytes of utf8 matched so far
    while (!text.isEmpty()) {
        qsizetype units = std::min(piece, text.size());
        // A surrogate pair is encoded together.
        if (units < text.size() && QChar::isHighSurrogate(text.at(units - 1).unicode()))
            --units;
        qsizetype unpaired = 0;
        const qsizetype made =
            encodeInto(kernels().current(), buffer, text.first(units), unpaired) - buffer;
        if (unpaired != 0 || made > utf8.size() - done ||
            std::memcmp(buffer, utf8.data() + done, size_t(made)) != 0)
            return false;
        done += made;
        text = text.sliced(units);
    }
    return done == utf8.size();
}

Encoded encode(QStringView text)
{
    Encoded encoded;
    encoded.bytes.resize(3 * text.size() + slack);
    char *const start = encoded.bytes.data();
    qsizetype unpaired = 0;
    encoded.bytes.truncate(encodeInto(kernels().current(), start, text, unpaired) - start);
    encoded.exact = unpaired == 0;
    return encoded;
}

bool Encoded::isEncodingOf(QByteArrayView utf8) const
{
    // memcmp is not given the null data of an empty view.
    return exact && utf8.size() == bytes.size() &&
           (bytes.isEmpty() ||
            std::memcmp(utf8.data(), bytes.constData(), size_t(bytes.size())) == 0);
}

} // namespace TextBytes
