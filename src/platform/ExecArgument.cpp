// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ExecArgument.h"

namespace ExecArgument {

// Turns a$b into "a\$b". An empty argument becomes a pair of quotes, so it still counts as an
// argument.
QString quoted(const QString &argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

} // namespace ExecArgument
