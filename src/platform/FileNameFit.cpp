// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileNameFit.h"

#include <climits>
#include <unistd.h>

namespace FileNameFit {
namespace {

bool isContinuation(char byte)
{
    // UTF-8 continuation bytes have 10 as their top two bits, 0x80 to 0xBF.
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The length of the UTF-8 character starting at text[at], or 1 when none starts there.
qsizetype characterLength(const QByteArray &text, qsizetype at)
{
    const auto lead = static_cast<unsigned char>(text.at(at));
    qsizetype length = 1;
    // C0, C1 and F5 upwards never begin valid UTF-8, so they keep length 1, like a stray
    // continuation byte.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (at + length > text.size())
        return 1;
    for (qsizetype i = 1; i < length; ++i) {
        if (!isContinuation(text.at(at + i)))
            return 1;
    }
    return length;
}

} // namespace

qsizetype maxNameBytes(const QByteArray &folder)
{
    // pathconf() gives -1 both on failure and when there is no fixed limit; NAME_MAX serves for
    // both.
    const long max = ::pathconf(folder.isEmpty() ? "/" : folder.constData(), _PC_NAME_MAX);
    return max > 0 ? qsizetype(max) : qsizetype(NAME_MAX);
}

QByteArray cutAtCharacter(const QByteArray &text, qsizetype limit)
{
    qsizetype end = 0;
    while (end < text.size()) {
        const qsizetype next = end + characterLength(text, end);
        if (next > limit)
            break;
        end = next;
    }
    return text.left(end);
}

QByteArray fit(const QByteArray &head, const QByteArray &tail, qsizetype limit)
{
    if (head.size() + tail.size() <= limit)
        return head + tail;
    // With head "aé" (3 bytes), tail "~1" and limit 4, 2 bytes are left for the head: é would end
    // at byte 3, so the result is "a~1". A tail longer than the limit makes the remainder
    // negative, which empties the head and returns the tail whole.
    return cutAtCharacter(head, limit - tail.size()) + tail;
}

} // namespace FileNameFit
