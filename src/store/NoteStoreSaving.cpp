// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteStore.h"

#include "lang/Translate.h"
#include "store/Log.h"
#include "store/NoteNames.h"

#include <QDir>
#include <QFile>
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

QString readBackDiffers()
{
    return L(QStringLiteral("file đọc lại không giống nội dung vừa ghi"));
}

QString conflictText(const QString &title)
{
    return L(QStringLiteral("Ghi chú “%@” vừa bị sửa ở nơi khác (dịch vụ đồng bộ hoặc trình soạn "
                            "thảo khác). Để không mất chữ, Quillon lưu bản bạn đang gõ thành một "
                            "ghi chú mới."),
             title);
}

} // namespace

std::optional<Note> NoteStore::create(const QString &text)
{
    if (chosenFolderIsMissing()) {
        report(L(QStringLiteral("Không tạo được ghi chú: %@"),
                 L(QStringLiteral("không tìm thấy thư mục ghi chú “%@”"), listingFolder())));
        return std::nullopt;
    }
    prepareFolder();
    const QString path =
        NoteNames::newNotePath(listingFolder(), [] { return QDateTime::currentDateTime(); });
    QDateTime disk = Note::distantPast();
    const NoteFiles::WriteResult result = NoteFiles::createExclusively(path, text);
    QString error = result.error;
    if (result.outcome == NoteFiles::WriteOutcome::Written) {
        if (const std::optional<NoteFiles::Stamp> stamp = rememberWritten(path, text))
            disk = stamp->modified;
        else
            error = readBackDiffers();
    }
    if (disk == Note::distantPast()) {
        report(L(QStringLiteral("Không tạo được ghi chú: %@"), error));
        // The text exists only in memory: keep it through refreshes and let flush try again.
        m_unsaved.insert(path, error);
    }
    const Note note(path, text, now(), disk, text);
    insertAtTop(note);
    assignSelection(path);
    return note;
}

void NoteStore::update(const QString &path, const QString &text)
{
    const int i = indexOf(path);
    if (i < 0)
        return;
    Note &note = m_notes[i];
    if (note.text == text)
        return;
    note.text = text;
    changedByTyping(i);
}

bool NoteStore::edit(const QString &path, qsizetype from, qsizetype removed,
                     const QString &inserted)
{
    const int i = indexOf(path);
    if (i < 0)
        return false;
    QString &text = m_notes[i].text;
    if (from < 0 || removed < 0 || from > text.size() - removed)
        return false;
    if (QStringView(text).mid(from, removed) == inserted)
        return true;
    text.replace(from, removed, inserted);
    changedByTyping(i);
    return true;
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
        connect(timer, &QTimer::timeout, this, [this, path] { commit(path); });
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

void NoteStore::flush()
{
    QStringList paths = m_pending.keys();
    for (auto it = m_unsaved.cbegin(); it != m_unsaved.cend(); ++it) {
        if (!m_pending.contains(it.key()))
            paths.append(it.key());
    }
    for (const QString &path : std::as_const(paths))
        commit(path);
}

void NoteStore::forgetFile(const QString &path)
{
    cancelPending(path);
    m_unsaved.remove(path);
    m_stamps.remove(path);
}

void NoteStore::prepareFolder()
{
    // The default folder is the app's own: when it vanished, it is made again. A folder the user
    // chose is never made behind their back (it may be a drive that is not mounted).
    if (listingFolder() == QDir::cleanPath(defaultFolder()) && !QDir().mkpath(listingFolder()))
        qCWarning(lcStore) << "cannot make the notes folder"
                           << listingFolder(); // the save says why
}

void NoteStore::failSave(const QString &path, const QString &error)
{
    m_unsaved.insert(path, error);
    report(saveFailedText(error));
}

void NoteStore::commit(const QString &path)
{
    cancelPending(path);
    const int i = indexOf(path);
    if (i < 0) {
        m_unsaved.remove(path);
        return;
    }
    const Note note = m_notes.at(i);
    prepareFolder();

    // Any difference from the version the store last saw (time, size, or a replaced file)
    // means someone else may have written: then the contents decide.
    std::optional<QStringList> known; // none: no file, and none may appear unseen
    if (const std::optional<NoteFiles::Stamp> disk = NoteFiles::stamp(path)) {
        known = QStringList{note.diskText};
        const auto seen = m_stamps.constFind(path);
        if (disk->modified != note.diskModified || seen == m_stamps.cend() || *seen != *disk) {
            const NoteFiles::ReadResult current = NoteFiles::read(path);
            if (!current.text || (*current.text != note.diskText && *current.text != note.text)) {
                saveAsConflict(i, note, current.stamp.value_or(*disk), current.text);
                return;
            }
            m_notes[i].diskModified = disk->modified;
        }
    }

    const NoteFiles::WriteResult result = NoteFiles::writeAtomically(path, note.text, known);
    keepAside(result.kept, note);
    if (result.outcome == NoteFiles::WriteOutcome::Failed) {
        failSave(path, result.error);
        return;
    }
    if (result.outcome != NoteFiles::WriteOutcome::Written) {
        // Another program wrote the file between the look above and the publish; its version
        // is on disk untouched.
        const NoteFiles::ReadResult current = NoteFiles::read(path);
        if (!current.text || *current.text != note.text) {
            NoteFiles::Stamp disk;
            disk.modified = now();
            saveAsConflict(i, note, current.stamp.value_or(disk), current.text);
            return;
        }
    }
    const std::optional<NoteFiles::Stamp> written = rememberWritten(path, note.text);
    if (!written) {
        failSave(path, readBackDiffers());
        return;
    }
    m_unsaved.remove(path);
    m_notes[i].diskModified = written->modified;
    m_notes[i].diskText = note.text;
}

void NoteStore::keepAside(const QByteArray &kept, const Note &note)
{
    if (kept.isEmpty())
        return;
    // A version of another program that was in the way: it gets a conflict name of its own.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = QFile::encodeName(NoteNames::conflictPath(note.path));
        const NoteFiles::WriteResult renamed = NoteFiles::renameFree(kept, name);
        if (renamed.outcome == NoteFiles::WriteOutcome::Failed)
            qCWarning(lcStore) << "another program's version stays hidden at" << kept << ":"
                               << renamed.error;
        if (renamed.outcome != NoteFiles::WriteOutcome::Taken)
            break;
    }
    report(conflictText(note.title()));
}

std::optional<NoteFiles::Stamp> NoteStore::rememberWritten(const QString &path, const QString &text)
{
    // Read back rather than only looked at: when another program replaced the file between our
    // write and now, no version is remembered, so the next save compares contents and makes a
    // conflict copy instead of overwriting that program's text.
    const NoteFiles::ReadResult back = NoteFiles::read(path);
    if (back.text && *back.text == text) {
        m_stamps.insert(path, *back.stamp);
        return back.stamp;
    }
    m_stamps.remove(path);
    return std::nullopt;
}

void NoteStore::saveAsConflict(int i, const Note &note, const NoteFiles::Stamp &disk,
                               const std::optional<QString> &current)
{
    // Created exclusively: a file that takes the free name meanwhile (a sync client) is never
    // replaced; the next free name is tried instead.
    QString copy;
    NoteFiles::WriteResult result;
    for (int attempt = 0; attempt < 100; ++attempt) {
        copy = NoteNames::conflictPath(note.path);
        result = NoteFiles::createExclusively(copy, note.text);
        if (result.outcome != NoteFiles::WriteOutcome::Taken)
            break; // written, or a real failure (which left nothing behind)
    }
    if (result.outcome != NoteFiles::WriteOutcome::Written) {
        failSave(note.path, result.error);
        return;
    }
    m_unsaved.remove(note.path);

    Note &original = m_notes[i];
    if (current) {
        original.text = *current;
        original.diskText = *current;
        m_search.invalidate(i);
        m_stamps.insert(note.path, disk);
    } else {
        // Nothing readable to show: the note keeps the user's text (safe in the copy), and no
        // version is remembered, so every later save compares again and never overwrites the
        // unreadable file.
        m_stamps.remove(note.path);
    }
    original.diskModified = disk.modified;
    original.modified = disk.modified;

    const std::optional<NoteFiles::Stamp> copyStamp = rememberWritten(copy, note.text);
    if (!copyStamp)
        m_unsaved.insert(copy, readBackDiffers()); // held in memory only: flush tries again
    // Selected before anyone hears of the new note, so a view that follows the selection goes
    // straight from the user's text to the same text in the copy (cursor and undo intact).
    m_selectedID = copy;
    m_lastConflict = {copy, note.path};
    insertAtTop(Note(copy, note.text, now(), copyStamp ? copyStamp->modified : now(), note.text));
    emit selectedIDChanged();
    report(conflictText(note.title()));
}
