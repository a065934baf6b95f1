// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <ctime>

// Plain file helpers for tests that work on real files. Writing or timing a file that cannot be
// written ends the test program: the case could not check anything meaningful.
namespace TestFiles {

void writeBytes(const QString &path, const QByteArray &bytes);
void writeText(const QString &path, const QString &text);
// The whole file, or "<missing>" when it cannot be read.
QByteArray readBytes(const QString &path);
QString readText(const QString &path);

// Sets the modification (and access) time to the given seconds and nanoseconds since the epoch.
void setModified(const QString &path, qint64 seconds, long nanoseconds = 0);
// The modification time as the file system keeps it (zero when there is no file).
struct timespec modifiedOf(const QString &path);

} // namespace TestFiles
