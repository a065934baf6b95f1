// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteFiles.h"

#include "lang/SystemErrorText.h"
#include "store/DurableWrite.h"
#include "store/Log.h"
#include "store/NoteNames.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

// Moving note files, one or all of a folder at once.
namespace NoteFiles {
namespace {

std::function<void(const QByteArray &)> g_afterMove;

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

void setAfterMoveHook(std::function<void(const QByteArray &from)> hook)
{
    g_afterMove = std::move(hook);
}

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

} // namespace NoteFiles
