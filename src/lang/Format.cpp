// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/Format.h"

#include <optional>

namespace {

// Copies a format into a result, putting arguments in place of directives. formatString keeps i on
// the current character and looks ahead with other indexes; i passes a directive only once it is
// complete, so after a malformed one just the percent sign is copied and reading resumes behind
// it. argumentText gives a whole number when asked for one and the value converts, otherwise the
// value's string.
QString argumentText(const QVariant &argument, bool asInteger)
{
    if (asInteger) {
        bool ok = false;
        const qlonglong number = argument.toLongLong(&ok);
        if (ok)
            return QString::number(number);
    }
    return argument.toString();
}

} // namespace

// One pass over the format, directives read where they stand: a parser, read best as a whole.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
QString formatString(const QString &format, const QVariantList &arguments)
{
    QString result;
    result.reserve(format.size() + 16);
    qsizetype nextArgument = 0;
    const qsizetype size = format.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = format.at(i);
        if (c != u'%' || i + 1 >= size) {
            result.append(c);
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        if (format.at(j) == u'%') {
            result.append(u'%');
            i = j + 1;
            continue;
        }
        // Optional position: digits followed by '$'.
        std::optional<qsizetype> position;
        qsizetype k = j;
        while (k < size && format.at(k) >= u'0' && format.at(k) <= u'9')
            ++k;
        if (k > j && k < size && format.at(k) == u'$') {
            // Positions count from 1, so %1$@ means index 0. %0$@ gives -1, which is rejected
            // below.
            position = format.mid(j, k - j).toLongLong() - 1;
            j = k + 1;
        }
        bool integer = false;
        qsizetype end = -1;
        if (j < size && format.at(j) == u'@') {
            end = j + 1;
        } else {
            qsizetype m = j;
            int longs = 0;
            // At most two l are taken, so %llld is not a directive and is copied as written.
            while (m < size && format.at(m) == u'l' && longs < 2) {
                ++m;
                ++longs;
            }
            if (m < size && format.at(m) == u'd') {
                integer = true;
                end = m + 1;
            }
        }
        if (end < 0 || (position && *position < 0)) {
            result.append(c);
            ++i;
            continue;
        }
        // A position does not advance nextArgument: "%2$@ %@" with a and b gives "b a".
        const qsizetype index = position ? *position : nextArgument++;
        if (index < arguments.size())
            result.append(argumentText(arguments.at(index), integer));
        i = end;
    }
    return result;
}
