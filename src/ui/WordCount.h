// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

namespace WordCount {

// The number of words of a text: the pieces left after splitting at every separator character
// and dropping the empty ones. A user-perceived character (so CR LF counts once, and a space with
// a combining mark stays one character) separates when its first code point is Unicode White_Space
// or a line break. Punctuation never separates: "a-b" and "a,b" are one word each.
qsizetype count(QStringView text);

// A line end after which a new user-perceived character always begins: the count of a text is
// the sum of the counts of its lines, each taken with its line end.
bool endsLine(QChar c);

} // namespace WordCount
