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

    friend bool operator==(const Note &a, const Note &b);
    friend bool operator!=(const Note &a, const Note &b) { return !(a == b); }

    QString path;
    QString text;
    QDateTime modified;
    QDateTime diskModified = distantPast();
    QString diskText;
};
