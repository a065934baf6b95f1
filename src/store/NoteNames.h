// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// How the store names the files it makes. Every name is put together from arguments; a file
// name is never used as a format. Every name fits the file system's longest name (counted in
// bytes): when it would not, the part taken from another name is shortened between two
// characters, and the marker, the number and the extension are kept.
namespace NoteNames {

// "<folder>/yyyy-MM-dd HH.mm.ss.md" in local time, then " 2", " 3" … before ".md" while a file
// of that name exists. The clock is read again for every try.
QString newNotePath(const QString &folder, const std::function<QDateTime()> &now);

// "<dir>/<name> (xung đột).md" (the pattern translated), then with " 2", " 3" … after the
// translated name while taken. A conflict copy's own copy (its name ending in the marker of
// either language, maybe numbered) takes its note's name with the next free number from 2 on
// instead of a second marker.
QString conflictPath(const QString &notePath);

// Whether the note at path is named as a conflict copy (in either interface language, numbered
// or not).
bool isConflictCopy(const QString &notePath);

// The place for a note moved into folder: its own name when free, else its name without the
// extension + " 2", " 3" … + ".md". Paths as bytes: a name need not be valid UTF-8.
QByteArray movedPath(const QByteArray &folder, const QByteArray &sourcePath);

} // namespace NoteNames
