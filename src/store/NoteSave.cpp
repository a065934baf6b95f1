// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteSave.h"

#include "lang/Translate.h"
#include "store/Log.h"
#include "store/NoteNames.h"

#include <QFile>

#include <sys/stat.h>

namespace NoteSave {
namespace {

using Kind = Outcome::Kind;

// The stamp of the file read back holding exactly text. Read rather than only looked at: when
// another program replaced the file between our write and now, no version is trusted, so the
// next save compares contents and makes a conflict copy instead of overwriting that text.
std::optional<NoteFiles::Stamp> readBack(const QString &path, const QString &text)
{
    NoteFiles::Stamp stamp;
    if (NoteFiles::whichText(QFile::encodeName(path), {text}, &stamp) == 0)
        return stamp;
    return std::nullopt;
}

// A version of another program that was in the way gets a conflict name of its own.
bool keepAside(const QByteArray &kept, const QString &path)
{
    if (kept.isEmpty())
        return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = QFile::encodeName(NoteNames::conflictPath(path));
        const NoteFiles::WriteResult renamed = NoteFiles::renameFree(kept, name);
        if (renamed.outcome == NoteFiles::WriteOutcome::Failed)
            qCWarning(lcStore) << "another program's version stays hidden at" << kept << ":"
                               << renamed.error;
        if (renamed.outcome != NoteFiles::WriteOutcome::Taken)
            break;
    }
    return true;
}

// What the note's file holds now. A link leading out of the folder is never read: it may lead to
// any file of the user's.
NoteFiles::ReadResult versionOnDisk(const QString &path)
{
    if (NoteFiles::leadsElsewhere(path))
        return {};
    return NoteFiles::read(path);
}

// A stamp for a conflict with no readable version on disk.
NoteFiles::Stamp stampNow()
{
    NoteFiles::Stamp stamp;
    stamp.modified = QDateTime::currentDateTimeUtc();
    return stamp;
}

void saveAsConflict(Outcome &outcome, const NoteFiles::Stamp &disk,
                    const std::optional<QString> &current)
{
    const Request &request = outcome.request;
    // As private as the note; always writable by its owner, or the copy's own saves would
    // make copies in turn.
    std::optional<mode_t> mode = NoteFiles::modeOf(request.path);
    if (mode)
        *mode |= S_IRUSR | S_IWUSR;
    // Created exclusively: a file that takes the free name meanwhile (a sync client) is never
    // replaced; the next free name is tried instead.
    QString copy;
    NoteFiles::WriteResult result;
    for (int attempt = 0; attempt < 100; ++attempt) {
        copy = NoteNames::conflictPath(request.path);
        result = NoteFiles::createExclusively(copy, request.text, mode);
        if (result.outcome != NoteFiles::WriteOutcome::Taken)
            break; // written, or a real failure (which left nothing behind)
    }
    if (result.outcome != NoteFiles::WriteOutcome::Written) {
        outcome.kind = Kind::Failed;
        outcome.error = result.error;
        return;
    }
    outcome.kind = Kind::Conflict;
    outcome.copy = copy;
    outcome.copyStamp = readBack(copy, request.text);
    outcome.current = current;
    outcome.disk = disk;
}

} // namespace

QString readBackDiffers()
{
    return L(QStringLiteral("file đọc lại không giống nội dung vừa ghi"));
}

Outcome run(const Request &request)
{
    Outcome outcome;
    outcome.request = request;
    const QString &path = request.path;

    // A note the store may not write over (a link leading elsewhere, a read-only note, another
    // user's) is treated like one another program changed: the text goes to a copy.
    if (!NoteFiles::writeTarget(path)) {
        const NoteFiles::ReadResult current = versionOnDisk(path);
        if (current.text == request.text && current.stamp) {
            outcome.kind = Kind::Written; // it holds the text already: nothing to keep aside
            outcome.written = *current.stamp;
            return outcome;
        }
        saveAsConflict(outcome, current.stamp.value_or(stampNow()), current.text);
        return outcome;
    }

    // Any difference from the version the store last saw (time, size, or a replaced file)
    // means someone else may have written: then the contents decide.
    std::optional<QStringList> known; // none: no file, and none may appear unseen
    if (const std::optional<NoteFiles::Stamp> disk = NoteFiles::stamp(path)) {
        known = QStringList{request.diskText};
        if (disk->modified != request.diskModified || !request.seen || *request.seen != *disk) {
            const NoteFiles::ReadResult current = NoteFiles::read(path);
            if (!current.text ||
                (*current.text != request.diskText && *current.text != request.text)) {
                saveAsConflict(outcome, current.stamp.value_or(*disk), current.text);
                return outcome;
            }
            outcome.seenModified = disk->modified;
        }
    } else if (request.seen && !NoteFiles::exists(path)) {
        // The store saw the file, and another program deleted or renamed it since: writing the
        // old name again would bring back a note that program meant to remove (or sit beside
        // its new name as a twin). The text goes to a conflict copy instead.
        saveAsConflict(outcome, stampNow(), std::nullopt);
        outcome.gone = outcome.kind == Kind::Conflict;
        // No copy either (the folder went too): as for any failed save with no file there.
        outcome.forgetStamp = !outcome.gone;
        return outcome;
    }

    const NoteFiles::WriteResult result = NoteFiles::writeAtomically(path, request.text, known);
    outcome.keptAside = keepAside(result.kept, path);
    if (result.outcome == NoteFiles::WriteOutcome::Failed) {
        outcome.kind = Kind::Failed;
        outcome.error = result.error;
        // With no file there, the version the store knew is no more: the user has been told the
        // text is not saved, and the retry writes it where the note was, with no copy.
        outcome.forgetStamp = !NoteFiles::stamp(path);
        return outcome;
    }
    if (result.outcome != NoteFiles::WriteOutcome::Written) {
        // Another program wrote the file between the look above and the publish; its version
        // is on disk untouched.
        const NoteFiles::ReadResult current = versionOnDisk(path);
        if (!current.text || *current.text != request.text) {
            saveAsConflict(outcome, current.stamp.value_or(stampNow()), current.text);
            return outcome;
        }
    }
    if (const std::optional<NoteFiles::Stamp> written = readBack(path, request.text)) {
        outcome.kind = Kind::Written;
        outcome.written = *written;
    } else {
        outcome.kind = Kind::Failed;
        outcome.error = readBackDiffers();
        outcome.forgetStamp = true;
    }
    return outcome;
}

} // namespace NoteSave
