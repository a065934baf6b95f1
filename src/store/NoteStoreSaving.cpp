// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteStore.h"

#include "lang/Translate.h"
#include "store/NoteNames.h"

namespace {

QDateTime now()
{
    return QDateTime::currentDateTimeUtc();
}

QString saveFailedText(const QString &error)
{
    return L(QStringLiteral("Không lưu được ghi chú: %@"), error);
}

QString conflictText(const QString &title)
{
    return L(QStringLiteral("Ghi chú “%@” vừa bị sửa ở nơi khác (dịch vụ đồng bộ hoặc trình soạn "
                            "thảo khác). Để không mất chữ, Quillon lưu bản bạn đang gõ thành một "
                            "ghi chú mới."),
             title);
}

QString recreatedText(const QString &title)
{
    return L(QStringLiteral("Ghi chú “%@” vừa bị xoá hoặc đổi tên ở nơi khác (dịch vụ đồng bộ hoặc "
                            "chương trình khác). Để không mất chữ, Quillon lưu lại bản bạn đang gõ "
                            "dưới tên cũ."),
             title);
}

QString theirsKeptText(const QString &title)
{
    return L(QStringLiteral("Ghi chú “%@” vừa bị sửa ở nơi khác (dịch vụ đồng bộ hoặc trình soạn "
                            "thảo khác). Ghi chú vẫn giữ bản bạn đang gõ; bản sửa ở nơi khác được "
                            "lưu thành một ghi chú mới."),
             title);
}

} // namespace

void NoteStore::update(const QString &path, const QString &text)
{
    takeTyped();
    const int i = indexOf(path);
    if (i < 0)
        return;
    Note &note = m_notes[i];
    if (note.text == text)
        return;
    m_left.typedIn(path);
    note.text = text;
    changedByTyping(i);
}

void NoteStore::changedByTyping(int i)
{
    Note &note = m_notes[i];
    const QString path = note.path;
    note.modified = now();
    m_asScanned = false;
    m_edited.insert(path);
    m_search.invalidate(i);
    m_saver.schedule(path);
    emit noteChanged(path);
}

void NoteStore::flush()
{
    m_saver.flush(); // which asks for the latest text of each note it saves
}

bool NoteStore::retryFailedSaves()
{
    return m_saver.retryFailed();
}

const Note *NoteStore::latest(const QString &path)
{
    return note(path);
}

void NoteStore::changedAgain(const QString &path)
{
    if (const int i = indexOf(path); i >= 0)
        changedByTyping(i);
}

void NoteStore::failSave(const QString &path, const QString &error)
{
    m_saver.hold(path, error);
    // On disk at once, in the recovery folder: the process may end before any later save.
    m_saver.keepAside(path);
    report(StoreMessage::While::SaveFailed, saveFailedText(error));
}

void NoteStore::saved(const NoteSave::Outcome &outcome)
{
    using Kind = NoteSave::Outcome::Kind;
    takeTyped(); // a conflict carries on with the latest text
    const QString &path = outcome.request.path;
    const int i = indexOf(path);
    if (outcome.keptAside) {
        // Written: the note holds the user's text and the other version is the copy.
        const QString title = Note(path, outcome.request.text, {}).title();
        report(outcome.kind == Kind::Written ? theirsKeptText(title) : conflictText(title));
    }
    if (i >= 0)
        m_edited.insert(path);
    if (i >= 0 && outcome.seenModified)
        m_notes[i].diskModified = *outcome.seenModified;
    switch (outcome.kind) {
    case Kind::Failed:
        if (i >= 0)
            failSave(path, outcome.error);
        break;
    case Kind::Written:
        if (outcome.recreated)
            report(recreatedText(Note(path, outcome.request.text, {}).title()));
        if (i >= 0) {
            // Only what was written counts as on disk: text typed meanwhile is still pending.
            m_saver.release(path);
            m_notes[i].diskModified = outcome.written.modified;
            m_notes[i].diskText = outcome.request.text;
            if (!m_saver.hasFailedSave())
                withdraw(StoreMessage::While::SaveFailed); // every text is on disk again
        }
        break;
    case Kind::Conflict:
        applyConflict(outcome);
        break;
    }
    emit saveFinished(path);
}

void NoteStore::applyConflict(const NoteSave::Outcome &outcome)
{
    const QString &path = outcome.request.path;
    const QString &saved = outcome.request.text;
    const QString &copy = outcome.copy;
    // Whatever the note holds now goes on in the copy: the text saved there and anything typed
    // since, which the copy's own save writes.
    const int i = indexOf(path);
    const QString latest = i >= 0 ? m_notes.at(i).text : saved;
    // Only the note being typed in hands the editor over to its copy: the user who moved on
    // to another note keeps typing there.
    const bool wasSelected = m_selectedID == path;
    const bool wasUnsaved = m_saver.dropSave(path);
    if (i >= 0)
        showVersionFromElsewhere(i, outcome);
    if (!outcome.copyStamp)
        m_saver.hold(copy, NoteSave::readBackDiffers()); // in memory only: flush tries again
    // Selected before anyone hears of the new note, so a view that follows the selection goes
    // straight from the user's text to the same text in the copy (cursor and undo intact).
    if (wasSelected) {
        m_selectedID = copy;
        m_left.conflict = {copy, path};
    }
    const QDateTime copyTime = outcome.copyStamp ? outcome.copyStamp->modified : now();
    insertAtTop(Note(copy, latest, now(), copyTime, saved));
    if (latest != saved)
        changedByTyping(0);
    m_saver.movedToCopy(path, copy, outcome.copyStamp.has_value(), wasUnsaved);
    if (wasSelected)
        emit selectedIDChanged();
    report(conflictText(Note(path, saved, {}).title()));
}

void NoteStore::showVersionFromElsewhere(int i, const NoteSave::Outcome &outcome)
{
    Note &original = m_notes[i];
    m_edited.insert(original.path);
    if (keeper())
        keeper()->changedOutside(original.path, original.diskText);
    if (outcome.current) {
        original.text = *outcome.current;
        original.diskText = *outcome.current;
        m_search.invalidate(i);
    }
    original.diskModified = outcome.disk.modified;
    original.modified = outcome.disk.modified;
}
