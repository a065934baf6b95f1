#include "store/NoteStore.h"

#include "lang/Translate.h"
#include "store/NoteNames.h"

#include <QTimer>

namespace {

constexpr int saveDelayMs = 400;

QDateTime now() {
    return QDateTime::currentDateTimeUtc();
}

QString saveFailedText(const QString &error) {
    return L(QStringLiteral("Không lưu được ghi chú: %@"), error);
}

} // namespace

Note NoteStore::create(const QString &text) {
    const QString url =
        NoteNames::newNotePath(listingFolder(), [] { return QDateTime::currentDateTime(); });
    QDateTime disk = Note::distantPast();
    QString error;
    if (NoteFiles::createExclusively(url, text, &error)) {
        const std::optional<NoteFiles::Stamp> stamp = rememberWritten(url, text);
        disk = stamp ? stamp->modified : now();
    } else {
        report(L(QStringLiteral("Không tạo được ghi chú: %@"), error));
        // The text exists only in memory: keep it through refreshes and let flush try again.
        m_unsaved.insert(url, error);
    }
    const Note note(url, text, now(), disk, text);
    insertAtTop(note);
    assignSelection(url);
    return note;
}

void NoteStore::update(const QString &url, const QString &text) {
    const int i = indexOf(url);
    if (i < 0)
        return;
    Note &note = m_notes[i];
    if (note.text == text)
        return;
    note.text = text;
    note.modified = now();
    m_searchKeys[i].reset();

    QTimer *&timer = m_pending[url];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(saveDelayMs);
        connect(timer, &QTimer::timeout, this, [this, url] { commit(url); });
    }
    timer->start(); // restarting cancels the earlier schedule
    emit noteChanged(url);
}

void NoteStore::cancelPending(const QString &url) {
    if (QTimer *timer = m_pending.take(url)) {
        timer->stop();
        timer->deleteLater(); // may be the timer whose timeout is running now
    }
}

void NoteStore::flush() {
    QStringList urls = m_pending.keys();
    for (auto it = m_unsaved.cbegin(); it != m_unsaved.cend(); ++it) {
        if (!m_pending.contains(it.key()))
            urls.append(it.key());
    }
    for (const QString &url : std::as_const(urls))
        commit(url);
}

void NoteStore::forgetFile(const QString &url) {
    cancelPending(url);
    m_unsaved.remove(url);
    m_stamps.remove(url);
}

void NoteStore::commit(const QString &url) {
    cancelPending(url);
    const int i = indexOf(url);
    if (i < 0) {
        m_unsaved.remove(url);
        return;
    }
    const Note note = m_notes.at(i);

    // Any difference from the version the store last saw (time, size, or a replaced file)
    // means someone else may have written: then the contents decide.
    if (const std::optional<NoteFiles::Stamp> disk = NoteFiles::stamp(url)) {
        const auto known = m_stamps.constFind(url);
        if (disk->modified != note.diskModified || known == m_stamps.cend() || *known != *disk) {
            const NoteFiles::ReadResult current = NoteFiles::read(url);
            if (!current.text || (*current.text != note.diskText && *current.text != note.text)) {
                saveAsConflict(i, note, current.stamp.value_or(*disk), current.text);
                return;
            }
            m_notes[i].diskModified = disk->modified;
        }
    }

    QString error;
    if (!NoteFiles::writeAtomically(url, note.text, &error)) {
        m_unsaved.insert(url, error);
        report(saveFailedText(error));
        return;
    }
    m_unsaved.remove(url);
    const std::optional<NoteFiles::Stamp> written = rememberWritten(url, note.text);
    m_notes[i].diskModified = written ? written->modified : now();
    m_notes[i].diskText = note.text;
}

std::optional<NoteFiles::Stamp> NoteStore::rememberWritten(const QString &url,
                                                           const QString &text) {
    // Read back rather than only looked at: when another program replaced the file between our
    // write and now, no version is remembered, so the next save compares contents and makes a
    // conflict copy instead of overwriting that program's text.
    const NoteFiles::ReadResult back = NoteFiles::read(url);
    if (back.text && *back.text == text) {
        m_stamps.insert(url, *back.stamp);
        return back.stamp;
    }
    m_stamps.remove(url);
    return std::nullopt;
}

void NoteStore::saveAsConflict(int i, const Note &note, const NoteFiles::Stamp &disk,
                               const std::optional<QString> &current) {
    // Created exclusively: a file that takes the free name meanwhile (a sync client) is never
    // replaced; the next free name is tried instead.
    QString copy;
    QString error;
    bool written = false;
    for (int attempt = 0; attempt < 100 && !written; ++attempt) {
        copy = NoteNames::conflictPath(note.url);
        written = NoteFiles::createExclusively(copy, note.text, &error);
        if (!written && !NoteFiles::exists(copy))
            break; // a real failure, not a name taken in the meantime
    }
    if (!written) {
        m_unsaved.insert(note.url, error);
        report(saveFailedText(error));
        return;
    }
    m_unsaved.remove(note.url);

    Note &original = m_notes[i];
    if (current) {
        original.text = *current;
        original.diskText = *current;
        m_searchKeys[i].reset();
        m_stamps.insert(note.url, disk);
    } else {
        // Nothing readable to show: the note keeps the user's text (safe in the copy), and no
        // version is remembered, so every later save compares again and never overwrites the
        // unreadable file.
        m_stamps.remove(note.url);
    }
    original.diskModified = disk.modified;
    original.modified = disk.modified;

    const std::optional<NoteFiles::Stamp> copyStamp = rememberWritten(copy, note.text);
    // Selected before anyone hears of the new note, so a view that follows the selection goes
    // straight from the user's text to the same text in the copy (cursor and undo intact).
    m_selectedID = copy;
    insertAtTop(Note(copy, note.text, now(), copyStamp ? copyStamp->modified : now(), note.text));
    emit selectedIDChanged();
    report(L(QStringLiteral("Ghi chú “%@” vừa bị sửa ở nơi khác (dịch vụ đồng bộ hoặc trình soạn "
                            "thảo khác). Để không mất chữ, Quillon lưu bản bạn đang gõ thành một "
                            "ghi chú mới."),
             note.title()));
}
