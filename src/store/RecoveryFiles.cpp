// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/RecoveryFiles.h"

#include "lang/SystemErrorText.h"
#include "store/Log.h"
#include "store/NoteFiles.h"
#include "store/NoteNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Left in a recovery folder by earlier versions when text was kept there, for the whole folder.
const QString folderMarker = QStringLiteral(".unannounced");

// Beside each recovery file not yet announced: ".<name>.unannounced". Goes with its file, so a
// text saved after all is never announced as kept.
const QString markSuffix = QStringLiteral(".unannounced");

QString markOf(const QString &file)
{
    const QFileInfo info(file);
    return info.path() + QStringLiteral("/.") + info.fileName() + markSuffix;
}

// The permissions of the note file, so a private note stays private here too.
mode_t modeOf(const QString &notePath)
{
    struct stat info {};
    if (::stat(QFile::encodeName(notePath).constData(), &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 0777;
    return 0600;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, data, size_t(left));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        left -= done;
    }
    return true;
}

// A new hidden file in folder holding text on disk, created private and given mode before any
// text is in it. Its path, or none (errno says why).
std::optional<QByteArray> writeHidden(const QString &folder, const QString &text, mode_t mode)
{
    const QByteArray bytes = text.toUtf8();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray path = QFile::encodeName(folder) + "/.quillon-" +
                                QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
                                ".tmp";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            break;
        bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fdatasync(fd) == 0;
        int error = errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            error = errno;
        }
        if (ok)
            return path;
        ::unlink(path.constData());
        errno = error;
        break;
    }
    qCWarning(lcStore) << "cannot write a recovery file in" << folder << ":"
                       << std::strerror(errno);
    return std::nullopt;
}

// Publishes the hidden file in place of `replacing` when that is a file of folder, otherwise
// under a free name after the note, which goes to file. False, with the reason, otherwise.
bool publish(const QByteArray &hidden, const QString &folder, const QString &notePath,
             const QString &replacing, QString *file, QString *error)
{
    if (!replacing.isEmpty() && QFileInfo(replacing).path() == folder &&
        QFileInfo(replacing).isFile()) {
        const QByteArray target = QFile::encodeName(replacing);
        if (::rename(hidden.constData(), target.constData()) == 0) {
            DurableWrite::syncFolderOf(target);
            *file = replacing;
            return true;
        }
        qCWarning(lcStore) << "cannot replace the recovery file" << replacing << ":"
                           << std::strerror(errno);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray target =
            NoteNames::movedPath(QFile::encodeName(folder), QFile::encodeName(notePath));
        const NoteFiles::WriteResult result = NoteFiles::renameFree(hidden, target);
        if (result.outcome == NoteFiles::WriteOutcome::Written) {
            *file = QFile::decodeName(target);
            return true;
        }
        if (result.outcome != NoteFiles::WriteOutcome::Taken) {
            qCWarning(lcStore) << "cannot write the recovery file" << target << ":" << result.error;
            *error = result.error;
            ::unlink(hidden.constData());
            return false;
        }
    }
    qCWarning(lcStore) << "no free recovery file name in" << folder;
    *error = systemErrorText(EEXIST);
    ::unlink(hidden.constData());
    return false;
}

bool writeRecoveryFile(const QString &folder, const QString &notePath, const QString &text,
                       const QString &replacing, QString *file, QString *error)
{
    if (!QDir().mkpath(folder)) {
        *error = systemErrorText(errno);
        qCWarning(lcStore) << "cannot make the recovery folder" << folder;
        return false;
    }
    const std::optional<QByteArray> hidden = writeHidden(folder, text, modeOf(notePath));
    if (!hidden) {
        *error = systemErrorText(errno);
        return false;
    }
    return publish(*hidden, folder, notePath, replacing, file, error);
}

} // namespace

namespace RecoveryFiles {

QStringList folders()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return {QDir::cleanPath(state + QStringLiteral("/quillon/recovered")),
            QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            QStringLiteral("/Quillon/recovered"))};
}

bool keep(const QString &notePath, const QString &text, const QString &replacing, QString *file,
          QString *error)
{
    QString written;
    QString why;
    for (const QString &folder : folders()) {
        if (!writeRecoveryFile(folder, notePath, text, replacing, &written, &why))
            continue;
        // Without the mark the next start does not say where the text went; the text itself is
        // kept all the same. A mark already there is as good.
        const NoteFiles::WriteResult marked = NoteFiles::createExclusively(markOf(written), {});
        if (marked.outcome == NoteFiles::WriteOutcome::Failed)
            qCWarning(lcStore) << "cannot mark" << written << "as unannounced:" << marked.error;
        if (file)
            *file = written;
        return true;
    }
    if (error)
        *error = why;
    return false;
}

void discard(const QString &file)
{
    if (!QFile::remove(file) && NoteFiles::exists(file))
        qCWarning(lcStore) << "cannot remove the recovery file" << file;
    QFile::remove(markOf(file));
}

QStringList takeUnannounced()
{
    QStringList found;
    for (const QString &folder : folders()) {
        const QDir dir(folder);
        bool unannounced = false;
        const QStringList marks = dir.entryList({QStringLiteral(".*") + markSuffix},
                                                QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &mark : marks) {
            const QString file = mark.mid(1, mark.size() - 1 - markSuffix.size());
            unannounced = unannounced || NoteFiles::exists(dir.filePath(file));
            if (!QFile::remove(dir.filePath(mark)))
                qCWarning(lcStore)
                    << "cannot remove" << dir.filePath(mark) << "(it will be announced again)";
        }
        const QString marker = dir.filePath(folderMarker);
        if (NoteFiles::exists(marker)) {
            unannounced = true;
            if (!QFile::remove(marker))
                qCWarning(lcStore) << "cannot remove" << marker << "(it will be announced again)";
        }
        if (unannounced)
            found.append(folder);
    }
    return found;
}

} // namespace RecoveryFiles
