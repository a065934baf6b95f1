// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

// Writing a whole file so that it is either fully there or not there at all: the bytes go to a
// hidden temporary file in the same folder, every write and the final fdatasync are checked, and
// only then is the file published under its name and the folder synced. Nothing is left behind
// when any step fails.
namespace DurableWrite {

enum class Publish {
    NoReplace, // the name must be free: a file that appeared there meanwhile is never replaced
    Replace,   // swap with the file there, which must be a version the caller knew
};

enum class Outcome {
    Written,
    Failed,    // error says why; nothing was published, nothing left behind
    Taken,     // NoReplace: something stands at the name; nothing was published
    Displaced, // Replace: the file there was not a known version; it was left in place
};

struct Result {
    Outcome outcome = Outcome::Failed;
    QString error;
    int code = 0; // errno of a failure
    // A file found in the way that could not be put back: it still holds a version nobody else
    // has, at this hidden temporary path, and must be given a visible name.
    QByteArray kept;
};

// Whether the file at this (temporary) path holds a version that may be dropped.
using KnownCheck = std::function<bool(const QByteArray &path)>;

// Writes bytes to path. With Replace, known decides whether the version swapped out may go, and
// a regular file there gives the new one its permissions; otherwise mode does, or when none the
// umask, as for any new file. The temporary file is never more open than that while the bytes
// go in. Everything happens inside path's folder: a symbolic link at the name is never followed.
[[nodiscard]] Result write(const QByteArray &path, const QByteArray &bytes, Publish how,
                           const KnownCheck &known, std::optional<mode_t> mode = std::nullopt);

// Renames from to a free name `to`, never replacing anything there. Taken when `to` exists.
[[nodiscard]] Result renameNoReplace(const QByteArray &from, const QByteArray &to);

// The whole file, or none when it cannot be read.
[[nodiscard]] std::optional<QByteArray> readAll(const QByteArray &path);
// The rest of an open file (read until its end), or none on a read error.
[[nodiscard]] std::optional<QByteArray> readRest(int fd, qsizetype sizeHint = 0);

// fsync of the folder holding path, so that a rename or creation there survives a crash.
void syncFolderOf(const QByteArray &path);

// Test seams: the write(2) used for note bytes, a hook run with the final path just before the
// temporary file is published, a switch that behaves as on file systems without the renameat2
// flags (some FUSE and network file systems), and one that makes the exchange putting a racing
// writer's version back at the name fail (EIO).
void setWriteFunction(std::function<ssize_t(int fd, const void *data, size_t size)> function);
void setBeforePublishHook(std::function<void(const QString &path)> hook);
void setRenameFlagsUnsupported(bool unsupported);
void setSwapBackFails(bool fails);

} // namespace DurableWrite
