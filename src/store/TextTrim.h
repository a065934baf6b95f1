// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QStringView>

// Trimming the start and end of a line of note text, as titles, previews and search queries do.
namespace TextTrim {

// Tab and the Unicode space separators (all in the BMP).
inline bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// line without the characters that drop says go, at either end.
template <typename Drop> QStringView trimmed(QStringView line, Drop drop)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && drop(line[begin]))
        ++begin;
    while (end > begin && drop(line[end - 1]))
        --end;
    return line.mid(begin, end - begin);
}

inline QStringView trimmedHorizontally(QStringView line)
{
    return trimmed(line, isHorizontalSpace);
}

} // namespace TextTrim
