// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteFiles.h"

#include "lang/SystemErrorText.h"
#include "store/DurableWrite.h"
#include "store/Log.h"
#include "store/NoteNames.h"
#include "store/TextBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace NoteFiles {
namespace {

std::atomic<quint64> g_writes = 0; // saves run on a worker thread
std::function<void(const QString &)> g_afterWrite;
std::function<void(const QByteArray &)> g_afterMove;

void written(const QString &path)
{
    ++g_writes;
    if (g_afterWrite)
        g_afterWrite(path);
}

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
bool startsWithByteOrderMark(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    char head[3] = {};
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const bool marked = regular && ::read(fd, head, sizeof head) == sizeof head &&
                        std::memcmp(head, "\xEF\xBB\xBF", 3) == 0;
    ::close(fd);
    return marked;
}

// Straight into the buffer when the size is known; a file that grew meanwhile is read on to its
// end.
bool readOpened(int fd, qsizetype size, QByteArray &bytes)
{
    bytes.resize(size);
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(size - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0) {
            bytes.truncate(done); // shrank meanwhile
            return true;
        }
        done += got;
    }
    const std::optional<QByteArray> rest = DurableWrite::readRest(fd);
    if (!rest)
        return false;
    if (!rest->isEmpty())
        bytes += *rest;
    return true;
}

// Strict UTF-8 to a string of exactly the right size, a leading byte-order mark dropped. Every
// note stays in memory for the whole run: the text is decoded straight into its own string (a
// code unit per byte at most), whose unused end is then given back in place, without a copy.
std::optional<QString> decodeExactly(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    if (bytes.isEmpty())
        return text;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QChar *end = decoder.appendToBuffer(text.data(), bytes);
    if (decoder.hasError())
        return std::nullopt;
    const qsizetype size = end - text.constData();
    if (size < text.size()) {
        text.truncate(size);
        text.squeeze();
    }
    return text;
}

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

ReadResult read(const QString &path)
{
    return read(QFile::encodeName(path));
}

ReadResult read(const QByteArray &path)
{
    return readAt(AT_FDCWD, path);
}

namespace {

// The bytes and stamp of the regular file `name` in `folder`, in a buffer kept per thread (a
// load reads thousands of files in a row); false when there is no such readable file.
bool readBytesAt(int folder, const QByteArray &name, QByteArray *&bytes, Stamp &stamp)
{
    // Non-blocking, so that a named pipe called x.md cannot hang the store.
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    thread_local QByteArray buffer;
    const bool read = readOpened(fd, qsizetype(info.st_size), buffer);
    ::close(fd);
    bytes = &buffer;
    stamp = stampOf(info);
    return read;
}

// A huge note's buffer is not kept.
void releaseIfHuge(QByteArray &bytes)
{
    if (bytes.size() > 1024 * 1024)
        bytes = QByteArray();
}

// Reads the file at path as read() would (a leading mark dropped) and hands its bytes to
// matches; the stamp of the version read goes to stamp when they match.
bool bytesMatch(const QByteArray &path, const std::function<bool(QByteArrayView)> &matches,
                Stamp *stamp)
{
    QByteArray *bytes = nullptr;
    Stamp found;
    bool matched = false;
    if (readBytesAt(AT_FDCWD, path, bytes, found)) {
        QByteArrayView content(*bytes);
        if (content.startsWith("\xEF\xBB\xBF"))
            content = content.sliced(3);
        matched = matches(content);
    }
    if (bytes)
        releaseIfHuge(*bytes);
    if (stamp && matched)
        *stamp = found;
    return matched;
}

} // namespace

ReadResult readAt(int folder, const QByteArray &name)
{
    ReadResult result;
    QByteArray *bytes = nullptr;
    Stamp stamp;
    if (!readBytesAt(folder, name, bytes, stamp)) {
        if (bytes)
            releaseIfHuge(*bytes);
        return result;
    }
    result.stamp = stamp;
    result.text = decodeExactly(*bytes);
    releaseIfHuge(*bytes);
    return result;
}

int whichText(const QByteArray &path, const std::vector<QStringView> &texts, Stamp *stamp)
{
    int which = -1;
    bytesMatch(
        path,
        [&](QByteArrayView content) {
        for (size_t i = 0; i < texts.size() && which < 0; ++i) {
            if (TextBytes::encodesTo(texts[i], content))
                which = int(i);
        }
        return which >= 0;
        },
        stamp);
    return which;
}

bool holdsText(const QByteArray &path, const std::vector<const TextBytes::Encoded *> &encoded,
               const std::vector<QStringView> &others, Stamp *stamp)
{
    return bytesMatch(
        path,
        [&](QByteArrayView content) {
        return std::any_of(
                   encoded.begin(), encoded.end(),
                   [&](const TextBytes::Encoded *text) { return text->isEncodingOf(content); }) ||
               std::any_of(others.begin(), others.end(),
                           [&](QStringView other) { return TextBytes::encodesTo(other, content); });
        },
        stamp);
}

std::optional<Stamp> readBack(const QString &path, const TextBytes::Encoded &text)
{
    Stamp found;
    if (holdsText(QFile::encodeName(path), {&text}, {}, &found))
        return found;
    return std::nullopt;
}

WriteResult writeAtomically(const QString &path, const TextBytes::Encoded &text,
                            const std::optional<QStringList> &known,
                            const TextBytes::Encoded *firstKnown)
{
    const std::optional<QByteArray> found = writeTarget(path);
    if (!found) // not the store's to write over: left exactly as it is
        return {known ? WriteOutcome::Displaced : WriteOutcome::Taken, {}, 0, {}};
    const QByteArray &target = *found;
    // A mark the file had is kept: the text never shows it, and a save that dropped it would
    // rewrite the whole file in another program's eyes.
    QByteArray bytes = text.bytes;
    if (known && startsWithByteOrderMark(target))
        bytes.prepend("\xEF\xBB\xBF");
    const DurableWrite::Publish how =
        known ? DurableWrite::Publish::Replace : DurableWrite::Publish::NoReplace;
    const WriteResult result =
        DurableWrite::write(target, bytes, how, [&](const QByteArray &replaced) {
            // Mostly the version the store knew, compared first.
            std::vector<QStringView> others(known->cbegin(), known->cend());
            std::vector<const TextBytes::Encoded *> encoded{&text};
            if (firstKnown && !others.empty()) {
                encoded.insert(encoded.begin(), firstKnown);
                others.erase(others.begin());
            }
            return holdsText(replaced, encoded, others);
        });
    if (result.outcome == WriteOutcome::Written)
        written(path);
    return result;
}

WriteResult createExclusively(const QString &path, const QString &text, std::optional<mode_t> mode)
{
    const WriteResult result = DurableWrite::write(QFile::encodeName(path), text.toUtf8(),
                                                   DurableWrite::Publish::NoReplace, {}, mode);
    if (result.outcome == WriteOutcome::Written)
        written(path);
    return result;
}

WriteResult renameFree(const QByteArray &from, const QByteArray &to)
{
    return DurableWrite::renameNoReplace(from, to);
}

bool removeIfUntouched(const QString &path, const Stamp &known)
{
    // Moved aside first (a hidden name, which nothing lists), so that a version another program
    // puts in its place meanwhile is never the one removed; then removed only when it is still
    // the empty file the store knew (a rename changes only the status-change time).
    const QByteArray from = QFile::encodeName(path);
    const qsizetype slash = from.lastIndexOf('/');
    const QByteArray aside = from.left(slash + 1) + '.' + from.mid(slash + 1) + ".discarded";
    if (DurableWrite::renameNoReplace(from, aside).outcome != WriteOutcome::Written)
        return false;
    struct stat info {};
    if (::lstat(aside.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
        const Stamp now = stampOf(info);
        if (now.inode == known.inode && now.device == known.device &&
            now.modifiedNs == known.modifiedNs && known.size == 0 && ::unlink(aside) == 0)
            return true;
    }
    // Not the file the store made, or it cannot go: back under its name, or beside it when a
    // file took the name meanwhile.
    if (DurableWrite::renameNoReplace(aside, from).outcome != WriteOutcome::Written &&
        DurableWrite::renameNoReplace(aside, NoteNames::movedPath(from.left(slash), from))
                .outcome != WriteOutcome::Written)
        qCWarning(lcStore) << "a file stays hidden at" << aside;
    return false;
}

bool move(const QByteArray &from, const QByteArray &to, QString *error)
{
    const WriteResult renamed = DurableWrite::renameNoReplace(from, to);
    if (renamed.outcome == WriteOutcome::Written) {
        if (g_afterMove)
            g_afterMove(from);
        return true;
    }
    QString why = renamed.error;
    struct stat info {};
    if (renamed.code == EXDEV && ::stat(from.constData(), &info) == 0 && S_ISREG(info.st_mode)) {
        // Another volume: copy, keep the time (the list is sorted on it), then drop the source.
        const std::optional<QByteArray> bytes = DurableWrite::readAll(from);
        const WriteResult copied =
            bytes ? DurableWrite::write(to, *bytes, DurableWrite::Publish::NoReplace, {},
                                        info.st_mode & 07777)
                  : WriteResult{WriteOutcome::Failed, systemErrorText(errno), errno, {}};
        if (copied.outcome == WriteOutcome::Written) {
            const struct timespec times[2] = {info.st_atim, info.st_mtim};
            const int fd = ::open(to.constData(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                ::futimens(fd, times);
                ::fsync(fd);
                ::close(fd);
            }
            ::unlink(from.constData());
            DurableWrite::syncFolderOf(from);
            if (g_afterMove)
                g_afterMove(from);
            return true;
        }
        why = copied.error;
    }
    if (error)
        *error = why;
    return false;
}

void setAfterWriteHook(std::function<void(const QString &)> hook)
{
    g_afterWrite = std::move(hook);
}

void setAfterMoveHook(std::function<void(const QByteArray &from)> hook)
{
    g_afterMove = std::move(hook);
}

namespace {

// Moves a note back to where it came from. When that name has been taken meanwhile (another
// program made a file there), it goes back under a free name beside it: a note left in the
// folder the store no longer lists would be out of the user's sight.
void moveBack(const QByteArray &movedTo, const QByteArray &source, MoveFailure &failure)
{
    QString error;
    if (move(movedTo, source, &error))
        return;
    const QByteArray folder = source.left(source.lastIndexOf('/'));
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QByteArray freeName = NoteNames::movedPath(folder, source);
        if (move(movedTo, freeName, &error)) {
            failure.renamedBack.append({source, freeName});
            return;
        }
    }
    qCWarning(lcStore) << "cannot move" << movedTo << "back to" << folder << ":" << error;
    failure.leftBehind.append(movedTo);
}

} // namespace

bool moveAllInto(const QList<QByteArray> &sources, const QString &target, MoveFailure *failure)
{
    if (!QDir().mkpath(target))
        qCWarning(lcStore) << "cannot make the folder" << target; // the first move says why
    QList<std::pair<QByteArray, QByteArray>> done;
    for (const QByteArray &source : sources) {
        const QByteArray destination = NoteNames::movedPath(QFile::encodeName(target), source);
        MoveFailure failed{source, {}, {}, {}};
        if (!move(source, destination, &failed.error)) {
            for (auto it = done.crbegin(); it != done.crend(); ++it)
                moveBack(it->second, it->first, failed);
            if (failure)
                *failure = std::move(failed);
            return false;
        }
        done.append({source, destination});
    }
    return true;
}

quint64 writeCount()
{
    return g_writes;
}

} // namespace NoteFiles
