// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Trash.h"

#include "platform/FileNameFit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// The freedesktop.org trash, written here rather than through QFile::moveToTrash: Qt 6.4 writes
// Path= without percent-encoding (records of non-ASCII paths cannot be restored), and spins
// forever when the info folder cannot be written.
namespace Trash {
namespace {

// A trash folder (holding files/ and info/) and the folder its records' paths are relative to:
// none for the home trash, whose records hold absolute paths.
struct Place {
    QByteArray trash;
    QByteArray topdir;
};

// A folder that exists (made here if missing) and is a real folder, never a link or a file.
bool ensureFolder(const QByteArray &path, mode_t mode)
{
    if (::mkdir(path.constData(), mode) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// The mount point that holds `folder`: its last ancestor on the same device.
QByteArray topdirOf(QByteArray folder, dev_t device)
{
    while (folder != "/") {
        const qsizetype slash = folder.lastIndexOf('/');
        const QByteArray parent = slash <= 0 ? QByteArray("/") : folder.left(slash);
        struct stat info {};
        if (::stat(parent.constData(), &info) != 0 || info.st_dev != device)
            break;
        folder = parent;
    }
    return folder;
}

// The home trash, when the file is on the home trash's file system. A file there never goes
// to a volume's trash, even when the home trash cannot be made.
std::optional<Place> homeTrash(dev_t device, bool *onHomeVolume)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    struct stat info {};
    *onHomeVolume = ::stat(QFile::encodeName(QDir::homePath()).constData(), &info) == 0 &&
                    info.st_dev == device;
    // Made first so that the trash folder inside it can be.
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome))
        return std::nullopt;
    const QByteArray trash = QFile::encodeName(QDir::cleanPath(dataHome)) + "/Trash";
    if (!ensureFolder(trash, 0700) || ::stat(trash.constData(), &info) != 0)
        return std::nullopt;
    if (info.st_dev != device)
        return std::nullopt;
    *onHomeVolume = true;
    return Place{trash, {}};
}

// A volume's trash: $topdir/.Trash/$uid when the administrator made $topdir/.Trash (a sticky
// folder, not a link), otherwise $topdir/.Trash-$uid, which must be ours.
std::optional<Place> volumeTrash(const QByteArray &folder, dev_t device)
{
    const QByteArray topdir = topdirOf(folder, device);
    const QByteArray base = topdir == "/" ? QByteArray() : topdir;
    const QByteArray uid = QByteArray::number(::getuid());

    const QByteArray shared = base + "/.Trash";
    struct stat info {};
    if (::lstat(shared.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        (info.st_mode & S_ISVTX)) {
        const QByteArray own = shared + '/' + uid;
        if (ensureFolder(own, 0700))
            return Place{own, topdir};
    }
    const QByteArray own = base + "/.Trash-" + uid;
    if (ensureFolder(own, 0700) && ::lstat(own.constData(), &info) == 0 &&
        info.st_uid == ::getuid() && info.st_dev == device)
        return Place{own, topdir};
    return std::nullopt;
}

QByteArray record(const QByteArray &path, const Place &place)
{
    QByteArray original = path;
    if (!place.topdir.isEmpty())
        original = place.topdir == "/" ? path.mid(1) : path.mid(place.topdir.size() + 1);
    return "[Trash Info]\nPath=" + original.toPercentEncoding("/") + "\nDeletionDate=" +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
           '\n';
}

const QByteArray recordExtension = ".trashinfo";

// "name.md", then "name 2.md", "name 3.md", …, the part before the extension shortened between
// two characters when the name would take more than limit bytes.
QByteArray candidate(const QByteArray &name, int attempt, qsizetype limit)
{
    const qsizetype dot = name.lastIndexOf('.');
    const qsizetype cut = dot > 0 ? dot : name.size();
    const QByteArray number = attempt == 1 ? QByteArray() : ' ' + QByteArray::number(attempt);
    return FileNameFit::fit(name.left(cut), number + name.mid(cut), limit);
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return ::fsync(fd) == 0;
}

Outcome fail(int error, int *code)
{
    if (code)
        *code = error;
    return Outcome::Failed;
}

} // namespace

bool isInsideTrash(const QString &path)
{
    if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return false;
    const QStringList parts = path.split(u'/');
    const qsizetype n = parts.size();
    // "", …, <trash>, "files", <name>
    if (n < 4 || parts.at(n - 2) != QLatin1String("files") || parts.at(n - 1).isEmpty())
        return false;
    const QString &trash = parts.at(n - 3);
    if (trash == QLatin1String("Trash") || trash.startsWith(QLatin1String(".Trash-")))
        return true;
    return n >= 5 && parts.at(n - 4) == QLatin1String(".Trash");
}

Outcome moveToTrash(const QString &path, int *error)
{
    const QByteArray file = QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    struct stat info {};
    if (::lstat(file.constData(), &info) != 0)
        return fail(errno, error);
    const qsizetype slash = file.lastIndexOf('/');
    const QByteArray folder = slash == 0 ? QByteArray("/") : file.left(slash);
    const QByteArray name = file.mid(slash + 1);

    bool onHomeVolume = false;
    std::optional<Place> place = homeTrash(info.st_dev, &onHomeVolume);
    if (!place && !onHomeVolume)
        place = volumeTrash(folder, info.st_dev);
    if (!place)
        return Outcome::NoTrash;

    const QByteArray files = place->trash + "/files";
    const QByteArray infos = place->trash + "/info";
    if (!ensureFolder(files, 0700) || !ensureFolder(infos, 0700))
        return fail(errno, error);

    // Both the trashed file's name and its record's (that name + ".trashinfo") must fit; a
    // long name is shortened, its record keeps the whole path to restore it to.
    const qsizetype limit = std::min(FileNameFit::maxNameBytes(files),
                                     FileNameFit::maxNameBytes(infos) - recordExtension.size());
    // The record is created exclusively first: it reserves the name in this trash.
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const QByteArray trashedName = candidate(name, attempt, limit);
        const QByteArray recordPath = infos + '/' + trashedName + recordExtension;
        const int fd =
            ::open(recordPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno, error);
        }
        const QByteArray trashed = files + '/' + trashedName;
        struct stat taken {};
        if (::lstat(trashed.constData(), &taken) == 0) { // a stray file without a record
            ::close(fd);
            ::unlink(recordPath.constData());
            continue;
        }
        const bool written = writeAll(fd, record(file, *place));
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(recordPath.constData());
            return fail(writeError, error);
        }
        if (::rename(file.constData(), trashed.constData()) != 0) {
            const int renameError = errno;
            ::unlink(recordPath.constData());
            return fail(renameError, error);
        }
        return Outcome::Moved;
    }
    return fail(EEXIST, error);
}

} // namespace Trash
