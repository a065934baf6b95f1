// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WordCount.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace {

bool isSeparator(char32_t c)
{
    switch (c) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE);
    }
}

char32_t codePointAt(QStringView text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    return c.unicode();
}

} // namespace

namespace WordCount {

qsizetype count(QStringView text)
{
    qsizetype words = 0;
    bool inWord = false;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = graphemes.toNextBoundary();
        if (end <= start)
            end = text.size();
        const bool separator = isSeparator(codePointAt(text, start));
        if (!separator && !inWord)
            ++words;
        inWord = !separator;
        start = end;
    }
    return words;
}

} // namespace WordCount
