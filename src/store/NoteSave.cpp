// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteSave.h"

#include "lang/Translate.h"
#include "store/Log.h"
#include "store/NoteNames.h"

#include <QFile>

#include <mutex>

#include <sys/stat.h>

namespace NoteSave {
namespace {

using Kind = Outcome::Kind;

// The UTF-8 of the last text this process wrote to a note: the next save of that note finds the
// version it replaces by comparing bytes, without encoding that text again. One note only, the
// one being typed in; saves run on the save thread and, when flushed, on the store's.
class LastWritten {
public:
    std::optional<TextBytes::Encoded> of(const QString &path, const QString &text)
    {
        Entry entry;
        {
            const std::lock_guard lock(m_lock);
            entry = m_entry; // shared copies
        }
        if (entry.path != path || entry.text != text)
            return std::nullopt;
        return entry.encoded;
    }
    void remember(const QString &path, const QString &text, const TextBytes::Encoded &encoded)
    {
        const std::lock_guard lock(m_lock);
        m_entry = {path, text, encoded};
    }

private:
    struct Entry {
        QString path;
        QString text;
        TextBytes::Encoded encoded;
    };
    std::mutex m_lock;
    Entry m_entry;
};

LastWritten &lastWritten()
{
    static LastWritten last;
    return last;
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
    outcome.copyStamp = NoteFiles::readBack(copy, TextBytes::encode(request.text));
    outcome.current = current;
    outcome.disk = disk;
}

// The save of a note the store may not write over: done when the file holds the text already
// (nothing to keep aside), otherwise the text goes to a conflict copy.
void saveBesideUnwritable(Outcome &outcome)
{
    const Request &request = outcome.request;
    const NoteFiles::ReadResult current = versionOnDisk(request.path);
    if (current.text == request.text && current.stamp) {
        outcome.kind = Kind::Written;
        outcome.written = *current.stamp;
        return;
    }
    saveAsConflict(outcome, current.stamp.value_or(stampNow()), current.text);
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
        saveBesideUnwritable(outcome);
        return outcome;
    }

    // Any difference from the version the store last saw (time, size, or a replaced file)
    // means someone else may have written: then the contents decide.
    std::optional<QStringList> known; // none: no file, and none may appear unseen
    bool replacing = true;            // the file holds the store's version, which the text replaces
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
            replacing = *current.text != request.text; // may hold the text already
        }
    }
    // The store saw the file, and another program deleted or renamed it since: the text is
    // written anew under the note's name (the store tells the user).
    const bool recreating = !known && request.seen && !NoteFiles::exists(path);

    // Made once: written, then compared with what was swapped out and with the file read back.
    const TextBytes::Encoded encoded = TextBytes::encode(request.text);
    const std::optional<TextBytes::Encoded> knownBytes =
        known ? lastWritten().of(path, request.diskText) : std::nullopt;
    if (request.keeper && known && replacing)
        request.keeper->beforeReplace(path, request.diskText,
                                      knownBytes ? &knownBytes->bytes : nullptr, request.text);
    const NoteFiles::WriteResult result =
        NoteFiles::writeAtomically(path, encoded, known, knownBytes ? &*knownBytes : nullptr);
    outcome.keptAside = keepAside(result.kept, path);
    if (result.outcome == NoteFiles::WriteOutcome::Failed) {
        outcome.kind = Kind::Failed;
        outcome.error = result.error;
        // With no file there, the version the store knew is no more: the user has been told the
        // text is not saved, and the retry writes it where the note was without saying again
        // that another program removed it.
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
    if (const std::optional<NoteFiles::Stamp> written = NoteFiles::readBack(path, encoded)) {
        outcome.kind = Kind::Written;
        outcome.written = *written;
        lastWritten().remember(path, request.text, encoded);
        outcome.recreated = recreating;
    } else {
        outcome.kind = Kind::Failed;
        outcome.error = readBackDiffers();
        outcome.forgetStamp = true;
    }
    return outcome;
}

} // namespace NoteSave
