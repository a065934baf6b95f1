// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

// One note file in memory. A plain value: the store changes a note by replacing its fields.
class Note {
public:
    Note() = default;
    Note(QString filePath, QString content, QDateTime modifiedAt,
         QDateTime diskModifiedAt = distantPast(), QString diskContent = {});

    // Earlier than any real file time: the start of year 1, UTC.
    static QDateTime distantPast();

    // The note's identity: its file's absolute path.
    const QString &id() const { return path; }

    // The first line without surrounding '#' and blanks, or the fallback "new note" text.
    QString title() const;
    // The second line without surrounding blanks, or empty.
    QString preview() const;

    // U+000A..U+000D, U+0085, U+2028, U+2029: where title() and preview() end a line.
    static bool isLineBreak(char16_t c)
    {
        return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
    }
    // How much of the start of a text of `size` characters (character i is at(i)) decides
    // title() and preview(): up to the end of its second non-empty line, or all of it.
    template <typename At> static qsizetype headLength(qsizetype size, At at)
    {
        int lines = 0;
        for (qsizetype i = 0; i < size; ++i) {
            if (isLineBreak(QChar(at(i)).unicode()) && i > 0 &&
                !isLineBreak(QChar(at(i - 1)).unicode()) && ++lines == 2)
                return i;
        }
        return size;
    }

    friend bool operator==(const Note &a, const Note &b);
    friend bool operator!=(const Note &a, const Note &b) { return !(a == b); }

    QString path;
    QString text;
    QDateTime modified;
    QDateTime diskModified = distantPast();
    QString diskText;
};
