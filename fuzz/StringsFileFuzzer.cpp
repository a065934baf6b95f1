// SPDX-License-Identifier: GPL-3.0-or-later
// The .strings reader on arbitrary bytes. A table is all or nothing: whatever it reads, written
// back out, reads as the same table, and one syntax error after a readable file spoils it all.
#include "FuzzSupport.h"

#include "lang/StringsFile.h"

namespace {

// Every unit outside printable ASCII as \uXXXX, so any key survives (lone surrogates too).
QByteArray quoted(const QString &text)
{
    QByteArray out = "\"";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            out += '\\';
            out += char(u);
        } else if (u >= 0x20 && u < 0x7F) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
        }
    }
    return out + '"';
}

QByteArray written(const StringsFile::Table &table)
{
    QByteArray out = "/* written back */\n";
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        out += quoted(it.key()) + " = " + quoted(it.value()) + ";\n";
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<StringsFile::Table> table = StringsFile::parse(bytes);
    if (!table)
        return 0;

    const std::optional<StringsFile::Table> again = StringsFile::parse(written(*table));
    FUZZ_CHECK(again && *again == *table);

    // A UTF-8 file that reads, followed by a broken entry, gives no table at all.
    if (!bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF")) {
        FUZZ_CHECK(!StringsFile::parse(bytes + "\n\"broken\" = ;"));
        FUZZ_CHECK(!StringsFile::parse(bytes + "\n\"open"));
    }
    return 0;
}
