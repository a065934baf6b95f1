// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/TextBytes.h"

#include <QChar>

namespace TextBytes {

// Walks the text and the bytes in step, working out the UTF-8 of each code point and stopping at
// the first difference. Runs of ASCII go eight units at a time, anything else one code point at a
// time.
bool encodesTo(QStringView text, QByteArrayView utf8)
{
    // Every code unit takes one to three bytes (a surrogate pair four for two units).
    if (utf8.size() < text.size() || utf8.size() > 3 * text.size())
        return false;
    const char16_t *unit = text.utf16();
    const char16_t *const unitsEnd = unit + text.size();
    const auto *byte = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *const bytesEnd = byte + utf8.size();
    while (unit < unitsEnd) {
        // Eight ASCII units at a time, compared without branching on each.
        if (unitsEnd - unit >= 8 && bytesEnd - byte >= 8) {
            unsigned wide = 0;
            unsigned differ = 0;
            for (int k = 0; k < 8; ++k) {
                wide |= unit[k];
                differ |= unsigned(unit[k] ^ byte[k]);
            }
            // One wide unit sends the block to the code below, which handles a single code point
            // before the block is tried again.
            if (wide < 0x80) {
                if (differ)
                    return false;
                unit += 8;
                byte += 8;
                continue;
            }
        }
        char32_t c = *unit++;
        if (c < 0x80) {
            if (byte == bytesEnd || *byte != c)
                return false;
            ++byte;
            continue;
        }
        if (QChar::isHighSurrogate(c)) {
            // Tests for the end before reading the second half of the pair.
            if (unit == unitsEnd || !QChar::isLowSurrogate(*unit))
                return false;
            c = QChar::surrogateToUcs4(char16_t(c), *unit++);
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
        // For U+1EA5 the length is 3: the lead is E0 | 1 = E1, then come 80 | 3A = BA and 80 | 25
        // = A5.
        const int length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (bytesEnd - byte < length)
            return false;
        static constexpr unsigned char lead[5] = {0, 0, 0xC0, 0xE0, 0xF0};
        if (byte[0] != (lead[length] | (c >> (6 * (length - 1)))))
            return false;
        for (int k = 1; k < length; ++k) {
            if (byte[k] != (0x80 | ((c >> (6 * (length - 1 - k))) & 0x3F)))
                return false;
        }
        byte += length;
    }
    // Bytes left over after the last unit mean the file holds more than the text.
    return byte == bytesEnd;
}

} // namespace TextBytes
