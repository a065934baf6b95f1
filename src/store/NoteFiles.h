#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The file operations of the store: reading a note, writing it durably, creating it exclusively,
// and what the file system says about a note file right now (never cached).
namespace NoteFiles {

// What identifies one version of a regular file. A second writer within the same clock tick, or
// one that sets the old modification time back, still changes the status-change time, the size
// or (when it replaces the file) the inode.
struct Stamp {
    QDateTime modified;    // content-modification time (millisecond precision, UTC)
    qint64 modifiedNs = 0; // the same with nanoseconds
    qint64 changedNs = 0;  // status-change time: no program can set it
    qint64 size = 0;
    quint64 inode = 0;
    quint64 device = 0;

    friend bool operator==(const Stamp &, const Stamp &) = default;
};

struct ReadResult {
    std::optional<QString> text; // none: not a regular file, unreadable or not valid UTF-8
    std::optional<Stamp> stamp;  // of the version that was read
};

// The stamp of the regular file at path (symbolic links followed), or none when there is no
// such regular file.
std::optional<Stamp> stamp(const QString &path);

// Whether anything at all (also a dangling symbolic link or a folder) stands at path.
bool exists(const QString &path);

// The whole file as strict UTF-8 (a leading byte-order mark is dropped).
ReadResult read(const QString &path);

// Replaces the file atomically (temporary file, flushed, renamed over it) and syncs the folder,
// so a crash leaves either the old or the new text.
bool writeAtomically(const QString &path, const QString &text, QString *error);

// Creates a new file, failing when anything of that name exists; flushed and the folder synced.
bool createExclusively(const QString &path, const QString &text, QString *error);

// Renames a note file to `to` (which must be free). Across volumes the file is copied: then its
// modification time is put back and the copy flushed to disk before the source goes.
bool move(const QString &from, const QString &to, QString *error);

// Successful writes of this process so far (both kinds). Lets tests count saves.
quint64 writeCount();

// Called with the path right after each successful write: lets tests play another program that
// writes at exactly that moment. Empty by default.
void setAfterWriteHook(std::function<void(const QString &path)> hook);

} // namespace NoteFiles
