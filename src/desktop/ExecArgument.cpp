// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/ExecArgument.h"

namespace ExecArgument {

// Expects the bare argument: text that is already quoted would gain a second layer.
QString quoted(const QString &argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        // These four keep a special meaning inside double quotes, so a$b comes out as "a\$b".
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

QString desktopExecValue(const QString &commandLine)
{
    QString value;
    // A single pass, so added characters are not escaped again: \$ from quoted() becomes \\$, and
    // 50% becomes 50%%.
    for (const QChar c : commandLine) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else if (c == u'%')
            value += QStringLiteral("%%");
        else
            value += c;
    }
    return value;
}

} // namespace ExecArgument
