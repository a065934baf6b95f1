// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QStringView>

// Comparing a text in memory with the bytes of a file without decoding them.
namespace TextBytes {

// Whether strict UTF-8 decoding of utf8 gives exactly text: utf8 is the UTF-8 of text, and text
// holds no unpaired surrogate (no valid UTF-8 decodes to one). Allocates nothing.
bool encodesTo(QStringView text, QByteArrayView utf8);

} // namespace TextBytes
