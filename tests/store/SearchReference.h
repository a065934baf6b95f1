// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Search written out plainly from its definition, to compare the fast paths with.
namespace SearchReference {

// đ/Đ → d/D, NFD, drop every combining mark (by code point) except the last one between a lone
// high and a lone low surrogate, NFC.
QString fold(const QString &text);

// Lower-cased code point by code point (Unicode default mapping); lone surrogates stay as they are.
QString lower(const QString &text);

// Trim tabs and space separators, fold, lower; then a plain substring test.
bool matches(const QString &text, const QString &query);
// The same, on a text already folded and lower-cased.
bool keyMatches(const QString &key, const QString &query);

} // namespace SearchReference
