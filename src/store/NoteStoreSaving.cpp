// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteStore.h"

#include "lang/Translate.h"
#include "store/NoteNames.h"
#include "store/RecoveryFiles.h"

#include <QTimer>

namespace {

constexpr int saveDelayMs = 400;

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
    if (m_untouchedNew == path)
        m_untouchedNew.reset(); // typed in: kept even if emptied again
    note.text = text;
    changedByTyping(i);
}

void NoteStore::changedByTyping(int i)
{
    Note &note = m_notes[i];
    const QString path = note.path;
    note.modified = now();
    m_asScanned = false;
    m_search.invalidate(i);

    QTimer *&timer = m_pending[path];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(saveDelayMs);
        connect(timer, &QTimer::timeout, this, [this, path] { saveInBackground(path); });
    }
    timer->start(); // restarting cancels the earlier schedule
    emit noteChanged(path);
}

void NoteStore::cancelPending(const QString &path)
{
    if (QTimer *timer = m_pending.take(path)) {
        timer->stop();
        timer->deleteLater(); // may be the timer whose timeout is running now
    }
}

int NoteStore::pendingCount() const
{
    int count = int(m_pending.size());
    const QStringList saving = m_saves.paths();
    for (const QString &path : saving)
        count += m_pending.contains(path) ? 0 : 1;
    return count;
}

void NoteStore::flush()
{
    takeTyped();
    QStringList paths = m_pending.keys();
    for (auto it = m_unsaved.cbegin(); it != m_unsaved.cend(); ++it) {
        if (!m_pending.contains(it.key()))
            paths.append(it.key());
    }
    const QStringList saving = m_saves.paths();
    for (const QString &path : saving) {
        if (!paths.contains(path))
            paths.append(path);
    }
    for (const QString &path : std::as_const(paths))
        commit(path);
}

bool NoteStore::retryFailedSaves()
{
    const QStringList failed = m_unsaved.keys();
    bool started = false;
    for (const QString &path : failed) {
        if (m_pending.contains(path) || m_saves.busy(path))
            continue;
        saveInBackground(path);
        started = true;
    }
    return started;
}

void NoteStore::forgetFile(const QString &path)
{
    cancelPending(path);
    m_again.remove(path);
    m_unsaved.remove(path);
    m_recovered.remove(path); // a recovery file stays where it is
    m_folder.forget(path);
}

void NoteStore::failSave(const QString &path, const QString &error)
{
    holdUnsaved(path, error);
    // On disk at once, in the recovery folder: the process may end before any later save.
    keepAside(path);
    if (!m_message)
        m_failedReport = saveFailedText(error);
    report(saveFailedText(error));
}

std::optional<NoteSave::Request> NoteStore::saveRequest(const QString &path)
{
    takeTyped();
    const int i = indexOf(path);
    if (i < 0) {
        m_unsaved.remove(path);
        m_recovered.remove(path);
        return std::nullopt;
    }
    m_folder.prepare();
    // Shared, not copied: the next keystroke copies the text once, if it comes before the save
    // is done.
    const Note &note = m_notes.at(i);
    return NoteSave::Request{path, note.text, note.diskText, note.diskModified,
                             m_folder.stampOf(path)};
}

void NoteStore::saveInBackground(const QString &path)
{
    cancelPending(path);
    if (m_saves.busy(path)) {
        m_again.insert(path); // after the one under way, with what the note holds then
        return;
    }
    if (const std::optional<NoteSave::Request> request = saveRequest(path))
        m_saves.start(*request);
}

void NoteStore::backgroundSaveDone(const NoteSave::Outcome &outcome)
{
    const QString path = outcome.request.path;
    applySave(outcome);
    if (m_again.remove(path))
        saveInBackground(path);
}

void NoteStore::settleSave(const QString &path)
{
    // A save asked for while this one was under way waits for its timer again: the caller
    // decides whether it still happens.
    const bool again = m_again.remove(path);
    if (const std::optional<NoteSave::Outcome> outcome = m_saves.wait(path))
        applySave(*outcome);
    if (again && indexOf(path) >= 0 && !m_pending.contains(path))
        changedByTyping(indexOf(path));
}

void NoteStore::settleSaves()
{
    const QStringList saving = m_saves.paths();
    for (const QString &path : saving)
        settleSave(path);
}

void NoteStore::commit(const QString &path)
{
    const bool again = m_again.remove(path);
    const bool asked = again || m_pending.contains(path);
    cancelPending(path);
    if (const std::optional<NoteSave::Outcome> outcome = m_saves.wait(path)) {
        applySave(*outcome);
        // That save held the latest text, unless typing or a failure came after it.
        if (!asked && !m_pending.contains(path) && !m_unsaved.contains(path))
            return;
        cancelPending(path);
    }
    if (const std::optional<NoteSave::Request> request = saveRequest(path))
        applySave(NoteSave::run(*request));
}

void NoteStore::applySave(const NoteSave::Outcome &outcome)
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
    if (i >= 0 && outcome.seenModified)
        m_notes[i].diskModified = *outcome.seenModified;
    switch (outcome.kind) {
    case Kind::Failed:
        if (outcome.forgetStamp)
            m_folder.forget(path);
        if (i >= 0)
            failSave(path, outcome.error);
        break;
    case Kind::Written:
        m_folder.remember(path, outcome.written);
        if (outcome.recreated)
            report(recreatedText(Note(path, outcome.request.text, {}).title()));
        if (i >= 0) {
            // Only what was written counts as on disk: text typed meanwhile is still pending.
            releaseUnsaved(path);
            m_notes[i].diskModified = outcome.written.modified;
            m_notes[i].diskText = outcome.request.text;
            // Every text is on disk again: a message saying otherwise would no longer be true.
            if (m_unsaved.isEmpty() && m_message && *m_message == m_failedReport)
                clearMessage();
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
    const bool wasUnsaved = m_unsaved.remove(path);
    // Whatever the note holds now goes on in the copy: the text saved there and anything typed
    // since, which the copy's own save writes.
    const int i = indexOf(path);
    const QString latest = i >= 0 ? m_notes.at(i).text : saved;
    // Only the note being typed in hands the editor over to its copy: the user who moved on
    // to another note keeps typing there.
    const bool wasSelected = m_selectedID == path;
    cancelPending(path);
    m_again.remove(path);
    if (i >= 0)
        showVersionFromElsewhere(i, outcome);

    if (outcome.copyStamp)
        m_folder.remember(copy, *outcome.copyStamp);
    else
        holdUnsaved(copy, NoteSave::readBackDiffers()); // in memory only: flush tries again
    // Selected before anyone hears of the new note, so a view that follows the selection goes
    // straight from the user's text to the same text in the copy (cursor and undo intact).
    if (wasSelected) {
        m_selectedID = copy;
        m_lastConflict = {copy, path};
    }
    const QDateTime copyTime = outcome.copyStamp ? outcome.copyStamp->modified : now();
    insertAtTop(Note(copy, latest, now(), copyTime, saved));
    if (latest != saved)
        changedByTyping(0);
    // The text goes on in the copy: once that is on disk or kept, the note's own recovery file
    // holds nothing the copy lacks.
    const bool copyKept = outcome.copyStamp.has_value() || keepAside(copy);
    if (const auto recovered = m_recovered.constFind(path); recovered != m_recovered.cend()) {
        if (wasUnsaved && copyKept)
            RecoveryFiles::discard(recovered->file);
        m_recovered.erase(recovered);
    }
    if (wasSelected)
        emit selectedIDChanged();
    report(conflictText(Note(path, saved, {}).title()));
}

void NoteStore::showVersionFromElsewhere(int i, const NoteSave::Outcome &outcome)
{
    Note &original = m_notes[i];
    if (outcome.current) {
        original.text = *outcome.current;
        original.diskText = *outcome.current;
        m_search.invalidate(i);
        m_folder.remember(original.path, outcome.disk);
    } else {
        // Nothing readable to show: the note keeps the user's text (safe in the copy), and no
        // version is remembered, so every later save compares again and never overwrites the
        // unreadable file.
        m_folder.forget(original.path);
    }
    original.diskModified = outcome.disk.modified;
    original.modified = outcome.disk.modified;
}
