#pragma once

#include "TestEnvironment.h"
#include "lang/Lang.h"
#include "store/NoteStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

// Small helpers for store tests that work on real files below the test home.
namespace StoreTest {

inline QSettings settings() {
    return QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon"));
}

inline void useVietnamese() {
    Lang::shared().setChoice(AppLanguage::Vi);
}

inline void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

inline void writeText(const QString &path, const QString &text) {
    writeBytes(path, text.toUtf8());
}

inline QByteArray readBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline QString readText(const QString &path) {
    return QString::fromUtf8(readBytes(path));
}

// Sets the modification time to the given seconds (and nanoseconds) since the epoch.
inline void setModified(const QString &path, qint64 seconds, long nanoseconds = 0) {
    const struct timespec times[2] = {{time_t(seconds), nanoseconds},
                                      {time_t(seconds), nanoseconds}};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        qFatal("cannot set the time of %s", qPrintable(path));
}

inline struct timespec modifiedOf(const QString &path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mtim;
}

// A store whose `folder` setting points at folder.
inline std::unique_ptr<NoteStore> openStore(const QString &folder) {
    settings().setValue(NoteStore::folderKey, folder);
    return std::make_unique<NoteStore>();
}

inline QStringList fileNames(const QList<Note> &notes) {
    QStringList names;
    for (const Note &note : notes)
        names.append(QFileInfo(note.path).fileName());
    return names;
}

inline QStringList folderEntries(const QString &folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

inline const Note *find(const NoteStore &store, const QString &path) {
    for (const Note &note : store.notes()) {
        if (note.path == path)
            return &note;
    }
    return nullptr;
}

} // namespace StoreTest
