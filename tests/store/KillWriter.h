// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The texts the kill test's writer saves, one per version: large enough that a kill often lands
// inside a write, and each one recognisable whole from its first line.
namespace KillWriter {

inline QString versionText(int version)
{
    QString text = QStringLiteral("version %1\n").arg(version);
    const QString line = QStringLiteral("Dòng %1 của bản %2: chữ tiếng Việt có dấu.\n");
    for (int i = 0; i < 4000; ++i)
        text += line.arg(i).arg(version);
    return text;
}

// The version a text claims in its first line, or -1.
inline int versionOf(const QString &text)
{
    if (!text.startsWith(QStringLiteral("version ")))
        return -1;
    bool ok = false;
    const int version = text.mid(8, text.indexOf(u'\n') - 8).toInt(&ok);
    return ok ? version : -1;
}

} // namespace KillWriter
