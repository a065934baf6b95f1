// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ToggleMessage.h"

#include <algorithm>

namespace {

const QByteArray kToggle = QByteArrayLiteral("toggle");
// Tokens are short (compositors hand out a few dozen characters); the cap keeps a stray message
// from reaching the environment whole.
constexpr qsizetype kMaxTokenLength = 256;

bool isToken(const QByteArray &text)
{
    return !text.isEmpty() && text.size() <= kMaxTokenLength &&
           std::all_of(text.cbegin(), text.cend(), [](char c) { return c > ' ' && c < 0x7f; });
}

} // namespace

QByteArray ToggleMessage::make(const QByteArray &activationToken)
{
    return isToken(activationToken) ? kToggle + ' ' + activationToken : kToggle;
}

ToggleMessage ToggleMessage::parse(const QByteArray &message)
{
    if (message == kToggle)
        return {.toggle = true, .activationToken = {}};
    if (!message.startsWith(kToggle + ' '))
        return {};
    const QByteArray token = message.mid(kToggle.size() + 1);
    return {.toggle = true, .activationToken = isToken(token) ? token : QByteArray()};
}
