// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/DurableWrite.h"

#include "lang/SystemErrorText.h"

#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <optional>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DurableWrite {
namespace {

std::function<ssize_t(int, const void *, size_t)> g_write;
std::function<void(const QString &)> g_beforePublish;
bool g_noRenameFlags = false;
bool g_swapBackFails = false;

Result failed(int code)
{
    return {Outcome::Failed, systemErrorText(code), code, {}};
}

// Purely textual: "note.md" gives ".", "/note.md" gives "/" and "/a/b.md" gives "/a".
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// A write may accept only part of the data, so the loop advances by what was taken: 10 bytes of
// which 4 are accepted leave 6 for the next round. Empty bytes succeed without a single call.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t done = g_write ? g_write(fd, data, left) : ::write(fd, data, left);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A return of 0 sets no errno, so one is supplied here; otherwise the caller would report
        // a stale code, and retrying could loop forever.
        if (done == 0) {
            errno = ENOSPC;
            return false;
        }
        data += done;
        left -= size_t(done);
    }
    return true;
}

// A new hidden file in the open folder holding bytes on disk (fdatasync'ed): its name, or none
// with errno set. It is created private and given its final permissions before any byte is
// written, so nobody the note's mode shuts out can open it while the text goes in. Without a mode
// it is born with what the umask gives any new file.
std::optional<QByteArray> writeTemporary(int folder, const QByteArray &bytes,
                                         std::optional<mode_t> mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temporary =
            ".quillon-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
        const int fd =
            ::openat(folder, temporary.constData(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        // A file system that keeps no permissions (FAT) refuses the change: the file then
        // stays as private as it was made.
        if (mode)
            ::fchmod(fd, *mode & 07777);
        const bool ok = writeAll(fd, bytes) && ::fdatasync(fd) == 0;
        const int writeError = errno;
        if (::close(fd) != 0 || !ok) {
            const int error = ok ? errno : writeError;
            ::unlinkat(folder, temporary.constData(), 0);
            errno = error;
            return std::nullopt;
        }
        return temporary;
    }
    errno = EEXIST;
    return std::nullopt;
}

// Tells "this kind of rename is not available" from a real failure. A code of 0 gives false, which
// renameNoReplace relies on after a success.
bool flagsUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

int renameWithFlags(int fromFolder, const QByteArray &from, int toFolder, const QByteArray &to,
                    unsigned flags)
{
    if (g_noRenameFlags) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(fromFolder, from.constData(), toFolder, to.constData(), flags);
}

// Something stands at the name: a folder there is a failure, anything else a name taken.
Result taken(int folder, const QByteArray &name)
{
    struct stat info {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(info.st_mode))
        return failed(EISDIR);
    return {Outcome::Taken, systemErrorText(EEXIST), EEXIST, {}};
}

// One folder, open, with the names in it that a write works on. Every step is relative to the
// descriptor and none follows a link at the name: whatever is swapped in meanwhile, nothing is
// ever created outside this folder.
struct Place {
    int folder = -1;
    QByteArray folderPath;
    QByteArray name;

    QByteArray pathOf(const QByteArray &entry) const { return folderPath + '/' + entry; }
};

Result publishNew(const Place &place, const QByteArray &temporary)
{
    const int folder = place.folder;
    if (renameWithFlags(folder, temporary, folder, place.name, RENAME_NOREPLACE) == 0)
        return {Outcome::Written, {}, 0, {}};
    int error = errno;
    if (flagsUnsupported(error)) {
        // A hard link fails when the name is taken, as atomically as the flag would.
        if (::linkat(folder, temporary.constData(), folder, place.name.constData(), 0) == 0) {
            ::unlinkat(folder, temporary.constData(), 0);
            return {Outcome::Written, {}, 0, {}};
        }
        error = errno;
        if (error != EEXIST) {
            // No hard links either: look, then rename (a writer in between can be overwritten).
            struct stat info {};
            if (::fstatat(folder, place.name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
                error = EEXIST;
            else if (::renameat(folder, temporary.constData(), folder, place.name.constData()) == 0)
                return {Outcome::Written, {}, 0, {}};
            else
                error = errno;
        }
    }
    ::unlinkat(folder, temporary.constData(), 0);
    return error == EEXIST ? taken(folder, place.name) : failed(error);
}

int swapBack(const Place &place, const QByteArray &temporary)
{
    if (g_swapBackFails) {
        errno = EIO;
        return -1;
    }
    return renameWithFlags(place.folder, temporary, place.folder, place.name, RENAME_EXCHANGE);
}

Result publishOver(const Place &place, const QByteArray &temporary, const QByteArray &bytes,
                   const KnownCheck &known)
{
    const int folder = place.folder;
    if (renameWithFlags(folder, temporary, folder, place.name, RENAME_EXCHANGE) != 0) {
        const int error = errno;
        if (error == ENOENT)
            return publishNew(place, temporary); // removed meanwhile: recreate, never replace
        if (flagsUnsupported(error) &&
            ::renameat(folder, temporary.constData(), folder, place.name.constData()) == 0)
            return {Outcome::Written, {}, 0, {}}; // the caller looked just before
        const int renameError = flagsUnsupported(error) ? errno : error;
        ::unlinkat(folder, temporary.constData(), 0);
        return failed(renameError);
    }
    // Our file is published; the version it replaced is now at the temporary name.
    const QByteArray swappedOut = place.pathOf(temporary);
    if (known(swappedOut)) {
        ::unlinkat(folder, temporary.constData(), 0);
        return {Outcome::Written, {}, 0, {}};
    }
    // Another writer got there between the caller's look and the swap: put its version back.
    if (swapBack(place, temporary) != 0)
        return {Outcome::Written, {}, 0, swappedOut}; // ours stays published; theirs must be kept
    if (readAll(swappedOut) == bytes) {
        ::unlinkat(folder, temporary.constData(), 0);
        return {Outcome::Displaced, {}, 0, {}};
    }
    return {Outcome::Displaced, {}, 0, swappedOut}; // yet another version: keep it too
}

} // namespace

std::optional<QByteArray> readAll(const QByteArray &path)
{
    // O_NONBLOCK keeps the open from hanging when the path is a FIFO with no writer.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> bytes = readRest(fd);
    ::close(fd);
    return bytes;
}

// Reads from the descriptor's current position and leaves it open. sizeHint only reserves memory;
// a wrong hint does not cut the result. An error midway discards what was read so far.
std::optional<QByteArray> readRest(int fd, qsizetype sizeHint)
{
    QByteArray bytes;
    bytes.reserve(sizeHint);
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            return bytes;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        bytes.append(buffer, got);
    }
}

Result write(const QByteArray &path, const QByteArray &bytes, Publish how, const KnownCheck &known,
             std::optional<mode_t> mode)
{
    const qsizetype slash = path.lastIndexOf('/');
    Place place{-1, folderOf(path), slash < 0 ? path : path.mid(slash + 1)};
    place.folder = ::open(place.folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (place.folder < 0)
        return failed(errno);
    const auto closeFolder = qScopeGuard([&] { ::close(place.folder); });
    struct stat existing {};
    if (how == Publish::Replace &&
        ::fstatat(place.folder, place.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(existing.st_mode))
        mode = existing.st_mode & 07777; // the note keeps its permissions
    const std::optional<QByteArray> temporary = writeTemporary(place.folder, bytes, mode);
    if (!temporary)
        return failed(errno);
    if (g_beforePublish)
        g_beforePublish(QFile::decodeName(path));
    Result result = how == Publish::Replace ? publishOver(place, *temporary, bytes, known)
                                            : publishNew(place, *temporary);
    if (result.outcome == Outcome::Written || result.outcome == Outcome::Displaced)
        ::fsync(place.folder);
    return result;
}

Result renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    int error = renameWithFlags(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0 ? 0 : errno;
    if (flagsUnsupported(error)) {
        struct stat info {};
        if (::lstat(to.constData(), &info) == 0)
            error = EEXIST;
        else if (::rename(from.constData(), to.constData()) == 0)
            error = 0;
        else
            error = errno;
    }
    if (error == 0) {
        syncFolderOf(to);
        return {Outcome::Written, {}, 0, {}};
    }
    return error == EEXIST ? Result{Outcome::Taken, systemErrorText(error), error, {}}
                           : failed(error);
}

// Returns nothing: a failed open or fsync does not change the outcome the caller reports.
void syncFolderOf(const QByteArray &path)
{
    const int fd = ::open(folderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// An empty function brings back the real write(2).
void setWriteFunction(std::function<ssize_t(int, const void *, size_t)> function)
{
    g_write = std::move(function);
}

void setBeforePublishHook(std::function<void(const QString &)> hook)
{
    g_beforePublish = std::move(hook);
}

void setRenameFlagsUnsupported(bool unsupported)
{
    g_noRenameFlags = unsupported;
}

void setSwapBackFails(bool fails)
{
    g_swapBackFails = fails;
}

} // namespace DurableWrite
