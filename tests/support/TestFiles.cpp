// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestFiles.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace TestFiles {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too. The file is closed on return, so the bytes are out of
    // Qt's buffer before the caller goes on.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void writeText(const QString &path, const QString &text)
{
    writeBytes(path, text.toUtf8());
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // The marker keeps an unreadable file apart from an empty one, which gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString readText(const QString &path)
{
    return QString::fromUtf8(readBytes(path));
}

void setModified(const QString &path, qint64 seconds, long nanoseconds)
{
    // utimensat takes the access time first, then the modification time; both get the same value.
    const struct timespec times[2] = {{time_t(seconds), nanoseconds},
                                      {time_t(seconds), nanoseconds}};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        qFatal("cannot set the time of %s", qPrintable(path));
}

struct timespec modifiedOf(const QString &path)
{
    struct stat info {};
    // A failed stat gives zero, the same as a file dated exactly at the epoch.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return info.st_mtim;
}

} // namespace TestFiles
