#include "store/NoteFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NoteFiles {
namespace {

quint64 g_writes = 0;
std::function<void(const QString &)> g_afterWrite;

void written(const QString &path) {
    ++g_writes;
    if (g_afterWrite)
        g_afterWrite(path);
}

Stamp stampOf(const struct stat &info) {
    const qint64 ns = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    Stamp s;
    s.modified = QDateTime::fromMSecsSinceEpoch(ns / 1000000, Qt::UTC);
    s.modifiedNs = ns;
    s.changedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    s.size = info.st_size;
    s.inode = info.st_ino;
    s.device = info.st_dev;
    return s;
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// Makes the rename or creation inside the folder durable.
void syncFolder(const QString &filePath) {
    const QByteArray folder = QFile::encodeName(QFileInfo(filePath).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

std::optional<Stamp> stamp(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return stampOf(info);
}

bool exists(const QString &path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

ReadResult read(const QString &path) {
    ReadResult result;
    // Non-blocking, so that a named pipe called x.md cannot hang the store.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return result;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return result;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char buffer[65536];
    bool failed = false;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failed = true;
            break;
        }
        bytes.append(buffer, got);
    }
    ::close(fd);
    if (failed)
        return result;
    result.stamp = stampOf(info);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (!decoder.hasError())
        result.text = std::move(text);
    return result;
}

bool writeAtomically(const QString &path, const QString &text, QString *error) {
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    syncFolder(path);
    written(path);
    return true;
}

bool createExclusively(const QString &path, const QString &text, QString *error) {
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (::fsync(file.handle()) != 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    file.close();
    syncFolder(path);
    written(path);
    return true;
}

bool move(const QString &from, const QString &to, QString *error) {
    const std::optional<Stamp> before = stamp(from);
    QFile file(from);
    if (!file.rename(to)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    syncFolder(to);
    const std::optional<Stamp> after = stamp(to);
    if (before && after && after->device != before->device) {
        // Qt copied the file: keep its time (the list is sorted on it) and make the copy durable.
        QFile copy(to);
        if (copy.open(QIODevice::ReadWrite)) {
            copy.setFileTime(QDateTime::fromMSecsSinceEpoch(before->modifiedNs / 1000000, Qt::UTC),
                             QFileDevice::FileModificationTime);
            ::fsync(copy.handle());
        }
        syncFolder(from);
    }
    return true;
}

void setAfterWriteHook(std::function<void(const QString &)> hook) {
    g_afterWrite = std::move(hook);
}

quint64 writeCount() {
    return g_writes;
}

} // namespace NoteFiles
