// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The GVariant text format, as far as `gsettings` reads and prints strings and lists of strings.
namespace GVariantText {

// A string literal: single quotes, with \ and ' escaped (and control characters spelled out).
QString string(const QString &value);
// An array of strings, "@as []" when empty (a bare [] has no type).
QString stringList(const QStringList &values);

// Every string literal in a printed value, in order: the elements of an "as", the one value of
// an "s", nothing for a number or a boolean. Both quote styles and their escapes are read.
QStringList strings(const QString &text);

} // namespace GVariantText
