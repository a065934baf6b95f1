// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/DurableWrite.h"
#include "store/TextBytes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <vector>

// The file operations of the store: reading a note, writing it durably, creating it exclusively,
// and what the file system says about a note file right now (never cached).
namespace NoteFiles {

// What identifies one version of a regular file. A second writer within the same clock tick, or
// one that sets the old modification time back, still changes the status-change time, the size
// or (when it replaces the file) the inode.
struct Stamp {
    // What stands at the name: a regular file (every stamp read from a note), something else,
    // nothing, or not looked at yet (a first scan of a folder leaves that to the reads).
    enum class Kind : char { Unknown, Missing, Regular, Other };
    Kind kind = Kind::Regular;
    QDateTime modified;    // content-modification time (millisecond precision, UTC)
    qint64 modifiedNs = 0; // the same with nanoseconds
    qint64 changedNs = 0;  // status-change time: no program can set it
    qint64 size = 0;
    quint64 inode = 0;
    quint64 device = 0;
    quint64 links = 0; // names of the file (hard links)

    friend bool operator==(const Stamp &, const Stamp &) = default;
    // Whether both are the same version of the same regular file, however many names it has.
    bool sameVersion(const Stamp &other) const
    {
        return kind == Kind::Regular && other.kind == Kind::Regular &&
               modifiedNs == other.modifiedNs && changedNs == other.changedNs &&
               size == other.size && inode == other.inode && device == other.device;
    }
};

// The stamp of what fstat or stat described (Kind::Regular or Kind::Other).
[[nodiscard]] Stamp stampOf(const struct stat &info);

struct ReadResult {
    std::optional<QString> text; // none: not a regular file, unreadable or not valid UTF-8
    std::optional<Stamp> stamp;  // of the version that was read
};

// Where a save of the note at path writes: the note itself (or its name, when nothing is there),
// or the file a symbolic link leads to when that is an existing regular file in the same folder.
// None when the save must not write there: a link leading anywhere else (dangling, out of the
// folder, to a device, pipe or folder), or a note that is read-only or another user's.
[[nodiscard]] std::optional<QByteArray> writeTarget(const QString &path);

// Whether path is a symbolic link that does not lead to a regular file in its own folder. Such
// a link is never read or written by a save: it may lead anywhere.
[[nodiscard]] bool leadsElsewhere(const QString &path);

// The permission bits of the note at path (of the file a link in the folder leads to), or none
// when there is no such regular file.
[[nodiscard]] std::optional<mode_t> modeOf(const QString &path);

// The stamp of the regular file at path (symbolic links followed), or none when there is no
// such regular file.
[[nodiscard]] std::optional<Stamp> stamp(const QString &path);

// Whether anything at all (also a dangling symbolic link or a folder) stands at path.
[[nodiscard]] bool exists(const QString &path);
[[nodiscard]] bool exists(const QByteArray &path);

// The whole file as strict UTF-8 (a leading byte-order mark is dropped).
[[nodiscard]] ReadResult read(const QString &path);
[[nodiscard]] ReadResult read(const QByteArray &path);
// The same for the entry `name` of the folder open as the descriptor `folder`.
[[nodiscard]] ReadResult readAt(int folder, const QByteArray &name);
// Which of texts the file at path holds, exactly as read() would give it, found by comparing
// its bytes with the texts' UTF-8 (nothing decoded): the position in texts, or -1, also when
// there is no readable regular file. The stamp of the version compared goes to stamp on a match.
[[nodiscard]] int whichText(const QByteArray &path, const std::vector<QStringView> &texts,
                            Stamp *stamp = nullptr);
// Whether the file at path holds one of the texts, exactly as read() would give it: those of
// `encoded` compared byte for byte with their UTF-8, `others` as whichText compares them.
[[nodiscard]] bool holdsText(const QByteArray &path,
                             const std::vector<const TextBytes::Encoded *> &encoded,
                             const std::vector<QStringView> &others = {}, Stamp *stamp = nullptr);

// The stamp of the file at path when it holds exactly text, read back rather than only looked
// at: when another program replaced the file between a write and now, its version is not taken
// for the one written (the next save compares contents instead of overwriting that text).
[[nodiscard]] std::optional<Stamp> readBack(const QString &path, const TextBytes::Encoded &text);

// Written, Failed (nothing changed on disk), Taken (the name was free when looked at, but
// something stands there now) or Displaced (another program replaced the file meanwhile: its
// version stays in place); see DurableWrite.
using WriteOutcome = DurableWrite::Outcome;
using WriteResult = DurableWrite::Result;

// Writes the whole file durably (hidden temporary file, every write checked, fdatasync, then
// published and the folder synced); a failure leaves nothing behind. `known` none: there was no
// file, and one that appears meanwhile is never replaced (Taken). Otherwise the texts the file
// may hold when it is replaced; any other version found at that moment is put back (Displaced).
// A symbolic link is followed only as writeTarget() says; a file the save must not write over is
// left untouched (Displaced, or Taken when known is none). A UTF-8 byte-order mark at the start of
// the file replaced is written again before the text.
// firstKnown: the UTF-8 of known's first text when it was made before (the last save's), so that
// it is compared byte for byte.
[[nodiscard]] WriteResult writeAtomically(const QString &path, const TextBytes::Encoded &text,
                                          const std::optional<QStringList> &known,
                                          const TextBytes::Encoded *firstKnown = nullptr);

// Creates a new file in the same durable way, Taken when anything of that name exists. mode:
// its permissions (none: as the umask gives).
[[nodiscard]] WriteResult createExclusively(const QString &path, const QString &text,
                                            std::optional<mode_t> mode = std::nullopt);

// Gives a file a free name `to`, never replacing anything there (Taken when `to` exists).
[[nodiscard]] WriteResult renameFree(const QByteArray &from, const QByteArray &to);

// Removes the note file at path when it is still the empty file of the version known (never
// a file another program wrote into or put there meanwhile). False when it stays.
[[nodiscard]] bool removeIfUntouched(const QString &path, const Stamp &known);

// Moves a note file, named by its bytes, to a free name `to`. Across volumes the file is copied:
// its modification time and permissions are kept and the copy flushed to disk before the source
// goes.
[[nodiscard]] bool move(const QByteArray &from, const QByteArray &to, QString *error);

// Moves every file, named by its bytes, into the folder target (made when missing), each under
// NoteNames::movedPath: all or nothing. When one cannot be moved, the ones moved before it are
// moved back, false is returned and the failure names that file and says why. A file whose old name
// was taken meanwhile goes back under a free name (NoteNames::movedPath in its old folder).
struct MoveFailure {
    QByteArray source;
    QString error;
    QList<std::pair<QByteArray, QByteArray>> renamedBack; // (old path, path it went back to)
    QList<QByteArray> leftBehind; // could not go back at all: where it still is
};
[[nodiscard]] bool moveAllInto(const QList<QByteArray> &sources, const QString &target,
                               MoveFailure *failure);

// Called with the source right after each successful move: lets tests play another program that
// takes a name at exactly that moment. Empty by default.
void setAfterMoveHook(std::function<void(const QByteArray &from)> hook);

// Successful writes of this process so far (both kinds). Lets tests count saves.
quint64 writeCount();

// Called with the path right after each successful write: lets tests play another program that
// writes at exactly that moment. Empty by default.
void setAfterWriteHook(std::function<void(const QString &path)> hook);

} // namespace NoteFiles
