// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/DurableWrite.h"

#include <QFile>
#include <QRandomGenerator>

#include <optional>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DurableWrite {
namespace {

// Builds the new contents in a temporary sibling of the target, then moves that file onto the
// final name with renameat2, falling back to link or rename where the flags are not supported.
// write runs the sequence: writeTemporary, the hook, publishNew or publishOver, then the folder
// sync. Helpers report failure through errno, so it is saved before any cleanup call that could
// overwrite it. These three globals are shared by every call and have no lock.
std::function<ssize_t(int, const void *, size_t)> g_write;
std::function<void(const QString &)> g_beforePublish;
bool g_noRenameFlags = false;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

Result failed(int code)
{
    return {Outcome::Failed, systemError(code), code, {}};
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

// A new hidden file next to path, holding bytes on disk (fdatasync'ed), or none with errno set.
std::optional<QByteArray> writeTemporary(const QByteArray &path, const QByteArray &bytes,
                                         const struct stat *replaced)
{
    const QByteArray folder = folderOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temporary =
            folder + "/.quillon-" +
            QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
        // O_EXCL makes the creation fail if the name exists, even as a symbolic link, so no other
        // file is ever opened; a clash just draws another random name.
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        if (replaced)
            ::fchmod(fd, replaced->st_mode & 07777); // the note keeps its permissions
        const bool ok = writeAll(fd, bytes) && ::fdatasync(fd) == 0;
        // close may change errno, so the write or sync error is kept first. close runs in either
        // case, and its own failure also counts as a failed write.
        const int writeError = errno;
        if (::close(fd) != 0 || !ok) {
            const int error = ok ? errno : writeError;
            ::unlink(temporary.constData());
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

int renameWithFlags(const QByteArray &from, const QByteArray &to, unsigned flags)
{
    if (g_noRenameFlags) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), flags);
}

// Something stands at path: a folder there is a failure, anything else a name taken.
Result taken(const QByteArray &path)
{
    // lstat looks at the entry itself, so a symbolic link to a folder is reported as Taken, not as
    // EISDIR.
    struct stat info {};
    if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return failed(EISDIR);
    return {Outcome::Taken, systemError(EEXIST), EEXIST, {}};
}

// Tries three ways in turn: the no-replace rename, a hard link, then a look followed by a plain
// rename. Every way out either has published the file or removes the temporary one.
Result publishNew(const QByteArray &temporary, const QByteArray &path)
{
    if (renameWithFlags(temporary, path, RENAME_NOREPLACE) == 0)
        return {Outcome::Written, {}, 0, {}};
    int error = errno;
    if (flagsUnsupported(error)) {
        // A hard link fails when the name is taken, as atomically as the flag would.
        if (::link(temporary.constData(), path.constData()) == 0) {
            ::unlink(temporary.constData());
            return {Outcome::Written, {}, 0, {}};
        }
        error = errno;
        // EEXIST from link already settles that the name is taken; only other errors lead to the
        // last fallback.
        if (error != EEXIST) {
            // No hard links either: look, then rename (a writer in between can be overwritten).
            struct stat info {};
            if (::lstat(path.constData(), &info) == 0)
                error = EEXIST;
            else if (::rename(temporary.constData(), path.constData()) == 0)
                return {Outcome::Written, {}, 0, {}};
            else
                error = errno;
        }
    }
    ::unlink(temporary.constData());
    return error == EEXIST ? taken(path) : failed(error);
}

// Swaps first and checks afterwards: the exchange leaves the replaced file at the temporary name,
// so known examines exactly the version that was swapped out. If it is refused, a second exchange
// restores it.
Result publishOver(const QByteArray &temporary, const QByteArray &path, const QByteArray &bytes,
                   const KnownCheck &known)
{
    if (renameWithFlags(temporary, path, RENAME_EXCHANGE) != 0) {
        const int error = errno;
        // An exchange needs both names to exist, so ENOENT is taken to mean that the target is
        // gone.
        if (error == ENOENT)
            return publishNew(temporary, path); // removed meanwhile: recreate, never replace
        // A plain rename leaves no old version to inspect, so known is not called on this path.
        if (flagsUnsupported(error) && ::rename(temporary.constData(), path.constData()) == 0)
            return {Outcome::Written, {}, 0, {}}; // the caller looked just before
        // When the flags are unsupported the plain rename was tried and errno is its error;
        // otherwise that rename was skipped and the exchange's error stands.
        const int renameError = flagsUnsupported(error) ? errno : error;
        ::unlink(temporary.constData());
        return failed(renameError);
    }
    // Our file is published; the version it replaced is now at the temporary name.
    if (known(temporary)) {
        ::unlink(temporary.constData());
        return {Outcome::Written, {}, 0, {}};
    }
    // Another writer got there between the caller's look and the swap: put its version back.
    if (renameWithFlags(temporary, path, RENAME_EXCHANGE) != 0)
        return {Outcome::Written, {}, 0, temporary}; // ours stays published; theirs must be kept
    // After the swap back, the temporary name should hold our own bytes. Different contents mean
    // that path was replaced between the two exchanges. An unreadable file compares unequal too,
    // so it is kept instead of deleted.
    if (readAll(temporary) == bytes) {
        ::unlink(temporary.constData());
        return {Outcome::Displaced, {}, 0, {}};
    }
    return {Outcome::Displaced, {}, 0, temporary}; // yet another version: keep it too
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

// With Replace, known must hold a callable, since publishOver may invoke it; with NoReplace it is
// not used.
Result write(const QByteArray &path, const QByteArray &bytes, Publish how, const KnownCheck &known)
{
    struct stat existing {};
    // Only a regular file being replaced passes on its permissions; otherwise the temporary file
    // keeps the mode that 0666 and the umask give it.
    const bool exists = how == Publish::Replace && ::stat(path.constData(), &existing) == 0 &&
                        S_ISREG(existing.st_mode);
    const std::optional<QByteArray> temporary =
        writeTemporary(path, bytes, exists ? &existing : nullptr);
    if (!temporary)
        return failed(errno);
    if (g_beforePublish)
        g_beforePublish(QFile::decodeName(path));
    Result result = how == Publish::Replace ? publishOver(*temporary, path, bytes, known)
                                            : publishNew(*temporary, path);
    // Displaced is synced as well, because the two exchanges changed the folder's entries.
    if (result.outcome == Outcome::Written || result.outcome == Outcome::Displaced)
        syncFolderOf(path);
    return result;
}

Result renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    int error = renameWithFlags(from, to, RENAME_NOREPLACE) == 0 ? 0 : errno;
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
    // Unlike publishNew, a folder standing at the target is reported as Taken here.
    return error == EEXIST ? Result{Outcome::Taken, systemError(error), error, {}} : failed(error);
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

} // namespace DurableWrite
