// SPDX-License-Identifier: GPL-3.0-or-later
// The %@ / %d formatter on arbitrary format strings and arguments. Arguments are never read as
// format, a format without directives comes back unchanged, and nothing reads past the end.
#include "FuzzSupport.h"

#include "lang/Format.h"

namespace {

QString escaped(QString text)
{
    return text.replace(u'%', QStringLiteral("%%"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Format, then arguments, separated by NUL bytes; every argument goes in as text and, where
    // it reads as one, as a number.
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    const QString format = QString::fromUtf8(parts.first());
    QVariantList arguments;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        bool number = false;
        const qlonglong value = parts.at(i).toLongLong(&number);
        arguments.append(number ? QVariant(value) : QVariant(QString::fromUtf8(parts.at(i))));
    }

    const QString result = formatString(format, arguments);
    (void)result;

    FUZZ_CHECK(formatString(escaped(format), arguments) == format);
    for (const QVariant &argument : std::as_const(arguments)) {
        const QString text = argument.toString();
        FUZZ_CHECK(formatString(QStringLiteral("%@"), {argument}) == text);
        FUZZ_CHECK(formatString(QStringLiteral("<%1$@>"), {argument}) ==
                   QLatin1Char('<') + text + QLatin1Char('>'));
    }
    return 0;
}
