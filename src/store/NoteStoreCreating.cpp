// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteStore.h"

#include "lang/Translate.h"
#include "store/NoteNames.h"

#include <utility>

// Makes new notes and takes away those left empty. create writes the file first, then lists the
// note at the top and selects it; when writing or reading back fails, the note is listed all the
// same and the saver holds its text. A note made empty with Keep::OnceTyped is marked in m_left,
// and discardUntouchedNew later removes it if nothing has been put in it.
std::optional<Note> NoteStore::create(const QString &text, Keep keep)
{
    discardUntouchedNew(); // a second new note while the first is still empty: one is enough
    if (m_folder.chosenIsMissing()) {
        report(L(QStringLiteral("Không tạo được ghi chú: %@"),
                 L(QStringLiteral("không tìm thấy thư mục ghi chú “%@”"), m_folder.path())));
        return std::nullopt;
    }
    m_folder.prepare();
    const QString path =
        NoteNames::newNotePath(m_folder.path(), [] { return QDateTime::currentDateTime(); });
    QDateTime disk = Note::distantPast();
    const NoteFiles::WriteResult result = NoteFiles::createExclusively(path, text);
    QString error = result.error;
    if (result.outcome == NoteFiles::WriteOutcome::Written) {
        if (NoteFiles::Stamp stamp; m_folder.rememberWritten(path, text, &stamp))
            disk = stamp.modified;
        else
            error = NoteSave::readBackDiffers();
    }
    // Still distantPast unless the file was written and read back as expected, so one test covers
    // both failures.
    if (disk == Note::distantPast()) {
        report(L(QStringLiteral("Không tạo được ghi chú: %@"), error));
        // The text exists only in memory: keep it through refreshes and let flush try again.
        m_saver.hold(path, error);
    }
    const Note note(path, text, QDateTime::currentDateTimeUtc(), disk, text);
    insertAtTop(note);
    if (m_saver.isUnsaved(path))
        m_saver.keepAside(path);
    // Text given at creation counts as content: only an empty note gets the mark.
    if (keep == Keep::OnceTyped && text.isEmpty())
        m_left.untouchedNew = path;
    assignSelection(path);
    return note;
}

void NoteStore::dropUntouchedNew()
{
    if (discardUntouchedNew())
        selectFirstIfNone();
}

bool NoteStore::discardUntouchedNew()
{
    if (!m_left.untouchedNew)
        return false;
    // The mark is cleared before any check, so a note kept below is not considered again, and
    // listeners of replaceNotes cannot start a second discard.
    const QString path = *std::exchange(m_left.untouchedNew, std::nullopt);
    const Note *untouched = note(path);
    // note() has taken over typed text, so a character still held by the editor keeps the note.
    if (!untouched || !untouched->text.isEmpty() || m_saver.isWaiting(path))
        return false;
    if (const std::optional<NoteFiles::Stamp> known = m_folder.stampOf(path)) {
        // Removed only in the version the store recorded; a note whose file was never written
        // skips this and just leaves the list.
        if (!NoteFiles::removeIfUntouched(path, *known))
            return false;
    } else if (NoteFiles::exists(path)) {
        return false; // a file the store does not know took the name: not ours to remove
    }
    m_saver.forget(path);
    QList<Note> remaining = notes();
    remaining.removeIf([&](const Note &note) { return note.path == path; });
    replaceNotes(std::move(remaining));
    return true;
}
