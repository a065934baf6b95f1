// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// How the store names the files it makes. Every name is put together from arguments; a file
// name is never used as a format.
namespace NoteNames {

// "<folder>/yyyy-MM-dd HH.mm.ss.md" in local time, then " 2", " 3" … before ".md" while a file
// of that name exists. The clock is read again for every try.
QString newNotePath(const QString &folder, const std::function<QDateTime()> &now);

// "<dir>/<name> (xung đột).md" (the pattern translated), then with " 2", " 3" … after the
// translated name while taken.
QString conflictPath(const QString &notePath);

// The place for a note moved into folder: its own name when free, else its name without the
// extension + " 2", " 3" … + ".md". Paths as bytes: a name need not be valid UTF-8.
QByteArray movedPath(const QByteArray &folder, const QByteArray &sourcePath);

} // namespace NoteNames
