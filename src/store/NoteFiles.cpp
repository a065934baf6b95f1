// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteFiles.h"

#include <QFile>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

// Where a note is, and what stands there now.
namespace NoteFiles {
namespace {

QByteArray canonical(const QByteArray &path)
{
    char *resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return {};
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// The file a symbolic link at path finally leads to, when that is an existing regular file
// right in the link's own folder (both compared as canonical paths, so `..` and a folder reached
// through a link count for what they are); empty otherwise. Anything else may be outside the
// notes folder or no note at all, and whoever can write into the folder could aim it anywhere.
QByteArray linkedNote(const QByteArray &path, struct stat &info)
{
    const QByteArray target = canonical(path);
    const QByteArray folder = canonical(folderOf(path));
    if (target.isEmpty() || folder.isEmpty() || folderOf(target) != folder ||
        ::stat(target.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return target;
}

// Whether the store may write over this regular file: its own, with the owner's write bit.
bool mayReplace(const struct stat &info)
{
    return info.st_uid == ::geteuid() && (info.st_mode & S_IWUSR) != 0;
}

// Whether the file at path begins with a UTF-8 byte-order mark (as a Windows editor writes).
} // namespace

Stamp stampOf(const struct stat &info)
{
    const qint64 ns = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    Stamp s;
    s.kind = S_ISREG(info.st_mode) ? Stamp::Kind::Regular : Stamp::Kind::Other;
    s.modified = QDateTime::fromMSecsSinceEpoch(ns / 1000000, Qt::UTC);
    s.modifiedNs = ns;
    s.changedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    s.size = info.st_size;
    s.inode = info.st_ino;
    s.device = info.st_dev;
    s.links = info.st_nlink;
    return s;
}

std::optional<QByteArray> writeTarget(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return name; // nothing there (a save creates it, never through a link) or it fails
    if (S_ISLNK(info.st_mode)) {
        const QByteArray target = linkedNote(name, info);
        if (target.isEmpty() || !mayReplace(info))
            return std::nullopt;
        return target;
    }
    if (S_ISREG(info.st_mode) && !mayReplace(info))
        return std::nullopt;
    return name;
}

bool leadsElsewhere(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    return ::lstat(name.constData(), &info) == 0 && S_ISLNK(info.st_mode) &&
           linkedNote(name, info).isEmpty();
}

std::optional<mode_t> modeOf(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return std::nullopt;
    if (S_ISLNK(info.st_mode) && linkedNote(name, info).isEmpty())
        return std::nullopt;
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    return info.st_mode & 07777;
}

std::optional<Stamp> stamp(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return stampOf(info);
}

bool exists(const QString &path)
{
    return exists(QFile::encodeName(path));
}

bool exists(const QByteArray &path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0;
}

} // namespace NoteFiles
