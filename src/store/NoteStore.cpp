// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteStore.h"

#include "lang/Translate.h"
#include "store/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <utility>

NoteStore::NoteStore(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
{
    connect(&m_saves, &SaveQueue::finished, this, &NoteStore::backgroundSaveDone);
    announceRecovered(); // before the load, whose news is less urgent
    reload();
}

NoteStore::~NoteStore() = default;

QString NoteStore::defaultFolder()
{
    static const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/Quillon/Notes");
    return folder;
}

bool NoteStore::isSafeFolder(const QString &path)
{
    if (!path.startsWith(u'/'))
        return false;
    const QString standard = QDir::cleanPath(path);
    const QString home = QDir::cleanPath(QDir::homePath()) + u'/';
    if (home != QLatin1String("//") && standard.startsWith(home))
        return true;
    static const QStringList mountRoots = {QStringLiteral("/media/"), QStringLiteral("/run/media/"),
                                           QStringLiteral("/mnt/"), QStringLiteral("/Volumes/")};
    return std::any_of(mountRoots.cbegin(), mountRoots.cend(),
                       [&](const QString &root) { return standard.startsWith(root); });
}

QString NoteStore::listingFolder() const
{
    return QDir::cleanPath(m_folder);
}

bool NoteStore::chosenFolderIsMissing() const
{
    // Symbolic links followed: a link to a drive that is not mounted leads nowhere.
    return listingFolder() != QDir::cleanPath(defaultFolder()) &&
           !QFileInfo::exists(listingFolder());
}

void NoteStore::noteFolderPresence(bool missing)
{
    const bool wasMissing = std::exchange(m_folderMissing, missing);
    if (missing && !wasMissing) {
        // Once each time it goes missing, not at every refresh while it stays away.
        m_missingReport =
            L(QStringLiteral("Không tìm thấy thư mục ghi chú “%@”. Có thể ổ đĩa chưa "
                             "được gắn hoặc dịch vụ đồng bộ chưa tạo thư mục. Hãy gắn "
                             "ổ hoặc chọn thư mục khác bằng “Đổi thư mục lưu ghi "
                             "chú…”."),
              listingFolder());
        report(m_missingReport);
    } else if (!missing && wasMissing) {
        // Back again: a message saying otherwise would no longer be true.
        if (m_message && *m_message == m_missingReport)
            clearMessage();
        m_missingReport.clear();
    }
}

void NoteStore::setSelectedID(const std::optional<QString> &id)
{
    m_lastConflict.reset();
    assignSelection(id);
}

void NoteStore::clearMessage()
{
    m_message.reset();
    emit messageChanged();
}

void NoteStore::report(const QString &text)
{
    if (m_message)
        return;
    m_message = text;
    emit messageChanged();
}

void NoteStore::assignSelection(const std::optional<QString> &id)
{
    m_selectedID = id;
    emit selectedIDChanged();
}

int NoteStore::indexOf(const QString &path) const
{
    return m_index.value(path, -1);
}

const Note *NoteStore::note(const QString &path) const
{
    const int i = indexOf(path);
    return i < 0 ? nullptr : &m_notes.at(i);
}

void NoteStore::rebuildIndex()
{
    m_index.clear();
    m_index.reserve(m_notes.size());
    // From the end, so that the first note of a path wins.
    for (int i = int(m_notes.size()) - 1; i >= 0; --i)
        m_index.insert(m_notes.at(i).path, i);
}

void NoteStore::replaceNotes(QList<Note> notes)
{
    m_search.replace(m_notes, m_index, notes);
    m_notes = std::move(notes);
    rebuildIndex();
    emit notesChanged();
}

void NoteStore::insertAtTop(const Note &note)
{
    m_notes.prepend(note);
    m_search.insertAtTop();
    rebuildIndex();
    emit notesChanged();
}

std::optional<Note> NoteStore::unchangedSinceLastSeen(const QString &path) const
{
    // Same modification and status-change times, size and inode as when the store last read or
    // wrote the file: its content is the note's diskText, so the file need not be read again.
    const int i = indexOf(path);
    const auto known = m_stamps.constFind(path);
    if (i < 0 || known == m_stamps.cend() || NoteFiles::stamp(path) != *known)
        return std::nullopt;
    const Note &note = m_notes.at(i);
    return Note(path, note.diskText, note.diskModified, note.diskModified, note.diskText);
}

void NoteStore::reload(Reload when)
{
    settleSaves(); // their outcomes first, so that nothing lands on a list loaded meanwhile
    const QString folder = listingFolder();
    // Only the app's own folder is made when missing. A chosen one may be a drive that is not
    // mounted: notes made under its mount point would vanish when it mounts.
    const bool missing = chosenFolderIsMissing();
    if (folder == QDir::cleanPath(defaultFolder()) && !QDir().mkpath(folder))
        qCWarning(lcStore) << "cannot make the notes folder" << folder;

    // Hidden entries are left out; pipes, sockets and dangling links count as unreadable notes
    // like any other file that is not a regular one, and so do names that are not UTF-8.
    const NoteFiles::Listing entries = NoteFiles::list(folder);
    QList<QByteArray> undecodable;
    for (const QByteArray &name : entries.undecodable) {
        if (name.toLower().endsWith(".md"))
            undecodable.append(QFile::encodeName(folder) + '/' + name);
    }

    QList<Note> loaded;
    QStringList unreadable;
    QHash<QString, NoteFiles::Stamp> stamps;
    bool readAgain = false;
    for (const QString &name : entries.names) {
        if (!name.endsWith(QLatin1String(".md"), Qt::CaseInsensitive))
            continue;
        const QString path = QDir(folder).filePath(name);
        if (const std::optional<Note> known = unchangedSinceLastSeen(path)) {
            stamps.insert(path, m_stamps.value(path));
            loaded.append(*known);
            continue;
        }
        readAgain = true;
        NoteFiles::ReadResult read = NoteFiles::read(path);
        if (!read.text) {
            unreadable.append(path);
            continue;
        }
        const QDateTime date = read.stamp->modified;
        stamps.insert(path, *read.stamp);
        loaded.append(Note(path, *read.text, date, date, *read.text));
    }
    // Every file as the store last saw it (a watch of the folder also wakes up for the store's
    // own saves): the notes stay as they are, in their order, and nobody is told.
    const bool selectionValid = m_selectedID ? indexOf(*m_selectedID) >= 0 : m_notes.isEmpty();
    if (when == Reload::IfChanged && !readAgain && !hasUnsavedText() &&
        unreadable == m_unreadable && undecodable == m_undecodable && selectionValid &&
        loaded.size() == m_notes.size() && m_index.size() == m_notes.size() &&
        missing == m_folderMissing) {
        m_stamps = std::move(stamps);
        return;
    }

    std::stable_sort(loaded.begin(), loaded.end(),
                     [](const Note &a, const Note &b) { return a.modified > b.modified; });

    // Unsaved text is replaced too; refreshFromDisk is the guarded way in.
    const QStringList pending = m_pending.keys();
    for (const QString &path : pending)
        cancelPending(path);
    m_again.clear();
    m_unsaved.clear();
    m_stamps = std::move(stamps);
    noteFolderPresence(missing); // before the views hear of the notes, so they can tell why none
    replaceNotes(std::move(loaded));
    m_unreadable = unreadable;
    m_undecodable = undecodable;

    // Known by their bytes, as names that are not UTF-8 have no faithful text form.
    QList<QByteArray> fresh;
    for (const QString &path : std::as_const(m_unreadable))
        fresh.append(QFile::encodeName(path));
    fresh += m_undecodable;
    fresh.removeIf([&](const QByteArray &path) { return m_reportedUnreadable.contains(path); });
    if (!fresh.isEmpty()) {
        for (const QByteArray &path : std::as_const(fresh))
            m_reportedUnreadable.insert(path);
        report(LN(QStringLiteral("%d file .md không đọc được (không phải UTF-8) nên không hiện "
                                 "trong danh sách. File vẫn nằm nguyên trong thư mục."),
                  fresh.size()));
    }

    if (!m_selectedID || indexOf(*m_selectedID) < 0) {
        assignSelection(m_notes.isEmpty() ? std::nullopt
                                          : std::optional<QString>(m_notes.first().path));
    }
}

void NoteStore::refreshFromDisk(Reload when)
{
    if (!hasUnsavedText())
        reload(when);
}

QList<Note> NoteStore::filtered(const QString &query) const
{
    return m_search.filtered(m_notes, query);
}
