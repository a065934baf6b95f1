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

// One line, with its line end if it has one.
qsizetype countLine(QStringView text)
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

} // namespace

namespace WordCount {

bool endsLine(QChar c)
{
    return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

qsizetype count(QStringView text)
{
    // Every line gets a finder of its own. Qt's finder carries what it saw before a line end
    // into the next line (after a Devanagari letter it splits the marks that open the next line
    // one by one), so a count of the whole text would differ from the sum of its lines, which is
    // what WordTally adds up.
    qsizetype words = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (endsLine(text[i])) {
            words += countLine(text.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    return words + countLine(text.mid(start));
}

} // namespace WordCount
