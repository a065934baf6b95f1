// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// Reader of the text ".strings" table format:
//   /* comment */  // comment
//   "key" = "value";
// UTF-8 (with or without BOM) or UTF-16 with BOM; quoted strings take the escapes \n \t \r \",
// backslash, \' \a \b \f \v, octal \ooo and \Uxxxx / \uxxxx; unquoted words of letters, digits and
// _$+/:.- are accepted as strings too. Reading is all or nothing: any syntax error, or a value that
// is not a string, gives no table at all.
namespace StringsFile {

using Table = QHash<QString, QString>;

[[nodiscard]] std::optional<Table> parse(const QByteArray &bytes);
// No table also when the file cannot be read.
[[nodiscard]] std::optional<Table> read(const QString &path);

} // namespace StringsFile
