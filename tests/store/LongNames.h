// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>
#include <QStringDecoder>

// Note names as long as a file system takes, for tests of the names the store makes.
namespace LongNames {

// The longest file name in bytes on the file systems the tests run on.
constexpr qsizetype nameMax = 255;

// "<prefix ASCII letters><character repeated>" filled up with "x" to exactly `bytes` bytes in
// UTF-8, then ".md".
inline QString make(qsizetype bytes, const QString &character, int prefix)
{
    QString stem(prefix, u'a');
    const qsizetype stemBytes = bytes - 3;
    const qsizetype width = character.toUtf8().size();
    while (stem.toUtf8().size() + width <= stemBytes)
        stem += character;
    while (stem.toUtf8().size() < stemBytes)
        stem += u'x';
    return stem + QStringLiteral(".md");
}

inline bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError() && !text.contains(QChar::ReplacementCharacter);
}

inline QByteArray bytesOf(const QString &fileName)
{
    return QFile::encodeName(fileName);
}

} // namespace LongNames
