// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteFiles.h"

#include "store/DurableWrite.h"
#include "store/Log.h"
#include "store/NoteNames.h"
#include "store/TextBytes.h"

#include <QFile>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

// Writing notes durably, and removing one the store made and nobody touched.
namespace NoteFiles {
namespace {

std::atomic<quint64> g_writes = 0; // saves run on a worker thread
std::function<void(const QString &)> g_afterWrite;

void written(const QString &path)
{
    ++g_writes;
    if (g_afterWrite)
        g_afterWrite(path);
}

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
} // namespace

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

void setAfterWriteHook(std::function<void(const QString &)> hook)
{
    g_afterWrite = std::move(hook);
}

quint64 writeCount()
{
    return g_writes;
}

} // namespace NoteFiles
