// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteStore.h"

#include "lang/Translate.h"
#include "store/Log.h"
#include "store/StaleTemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace {

using FolderScan::Entry;

// One note entry of a load, in listing order.
struct Slot {
    Entry *entry = nullptr;
    QString path;
    std::optional<Note> note; // none: unreadable
    std::optional<NoteFiles::Stamp> stamp;
    bool read = false;
};

// Reads the files at the given positions: on a few threads when there are many, as reading and
// checking the UTF-8 of thousands of files is most of a first load.
void readInto(const FolderScan::Folder &folder, std::vector<Slot> &files,
              const std::vector<size_t> &wanted)
{
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < wanted.size();) {
            Slot &slot = files[wanted[i]];
            NoteFiles::ReadResult result = folder.read(slot.entry->name);
            slot.read = true;
            slot.stamp = result.stamp;
            if (!result.text)
                continue;
            const QDateTime date = result.stamp->modified;
            slot.note = Note(slot.path, *result.text, date, date, *result.text);
        }
    };
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    const size_t helpers = wanted.size() < 64 ? 0 : std::min<size_t>(cores, 4) - 1;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < helpers; ++i)
        threads.emplace_back(work);
    work();
    for (std::thread &thread : threads)
        thread.join();
}

} // namespace

bool NoteStore::sameAsLastScan(const FolderScan::Scan &scan, bool missing, Reload when) const
{
    if (!scan.unchangedFrom(m_seen) || m_seenFolder != listingFolder() ||
        missing != m_folderMissing)
        return false;
    // Always: the notes must also be what that scan loaded (no edit re-sorted by a load since).
    return when == Reload::IfChanged ? !hasUnsavedText() : m_asScanned;
}

void NoteStore::reload(Reload when)
{
    takeTyped();
    settleSaves(); // their outcomes first, so that nothing lands on a list loaded meanwhile
    ++m_scans;
    const QString folder = listingFolder();
    // Only the app's own folder is made when missing. A chosen one may be a drive that is not
    // mounted: notes made under its mount point would vanish when it mounts.
    const bool missing = chosenFolderIsMissing();
    if (folder == QDir::cleanPath(defaultFolder()) && !QDir().mkpath(folder))
        qCWarning(lcStore) << "cannot make the notes folder" << folder;

    if (folder != m_seenFolder) // first load of this folder
        StaleTemporaryFiles::sweep(folder);

    const FolderScan::Folder listed(folder);
    const FolderScan::Scan scan = listed.scan(m_seen);
    m_seenLinked = scan.linked;
    if (sameAsLastScan(scan, missing, when)) {
        selectFirstIfNone();
        return;
    }
    std::vector<Entry> entries = scan.all();

    // Listing order: names in text order, then names that are not UTF-8 (known by their bytes,
    // as they have no faithful text form) in byte order. Hidden entries are left out; pipes,
    // sockets and dangling links count as unreadable notes like any other file that is not a
    // regular one.
    const QByteArray folderBytes = QFile::encodeName(folder);
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    std::vector<Slot> files;
    files.reserve(entries.size());
    QList<QByteArray> undecodable;
    for (Entry &entry : entries) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString name = decoder.decode(QByteArrayView(entry.name.data(), entry.name.size()));
        if (decoder.hasError())
            undecodable.append(folderBytes + '/' + QByteArray::fromStdString(entry.name));
        else
            files.push_back({&entry, prefix + name, {}, {}, false});
    }
    std::sort(files.begin(), files.end(),
              [](const Slot &a, const Slot &b) { return a.path < b.path; });
    std::sort(undecodable.begin(), undecodable.end());

    // A file in the state the store last read or wrote holds the note's diskText: not read again.
    std::vector<size_t> toRead;
    for (size_t i = 0; i < files.size(); ++i) {
        Slot &slot = files[i];
        const int at = indexOf(slot.path);
        const auto known = m_stamps.constFind(slot.path);
        if (at >= 0 && known != m_stamps.cend() && slot.entry->state.matches(*known)) {
            const Note &was = m_notes.at(at);
            slot.note =
                Note(was.path, was.diskText, was.diskModified, was.diskModified, was.diskText);
            slot.stamp = *known;
        } else if (slot.entry->state.kind != FolderScan::State::Kind::Missing) {
            toRead.push_back(i); // also other kinds: the read says they are no note
        }
    }
    readInto(listed, files, toRead);
    // What a first scan did not look at, the reads did; the rest is looked at now.
    bool linked = scan.linked;
    for (Slot &slot : files) {
        if (slot.read && slot.stamp) {
            slot.entry->state = FolderScan::State::of(*slot.stamp);
            linked = linked || slot.stamp->links > 1;
        }
    }
    for (Entry &entry : entries) {
        if (entry.state.kind == FolderScan::State::Kind::Unknown)
            entry.state = listed.stateOf(entry.name, linked);
    }
    m_seenLinked = linked;

    QList<Note> loaded;
    loaded.reserve(qsizetype(files.size()));
    QStringList unreadable;
    QHash<QString, NoteFiles::Stamp> stamps;
    stamps.reserve(qsizetype(files.size()));
    bool readAgain = false;
    for (Slot &slot : files) {
        if (!slot.note) {
            unreadable.append(slot.path);
            continue;
        }
        readAgain = readAgain || slot.read;
        stamps.insert(slot.path, *slot.stamp);
        loaded.append(std::move(*slot.note));
    }
    m_seen = FolderScan::tableOf(entries);
    m_seenFolder = folder;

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

    // Unsaved text is replaced too; refreshFromDisk is the guarded way in.
    const QStringList pending = m_pending.keys();
    for (const QString &path : pending)
        cancelPending(path);
    m_again.clear();
    m_unsaved.clear();
    m_stamps = std::move(stamps);
    noteFolderPresence(missing); // before the views hear of the notes, so they can tell why none
    replaceLoaded(std::move(loaded));
    m_unreadable = unreadable;
    m_undecodable = undecodable;
    announceUnreadable();
    selectFirstIfNone();
}

void NoteStore::replaceLoaded(QList<Note> loaded)
{
    const Note *selected = m_selectedID ? note(*m_selectedID) : nullptr;
    const QString title = selected ? selected->title() : QString();
    if (m_keeper && !m_movingAll)
        m_keeper->replacedOutside(m_notes, loaded);
    replaceNotes(sortedAsLoaded(std::move(loaded)));
    m_asScanned = true;
    // The note the user was looking at went (deleted or renamed by another program): said
    // before the selection moves on, so that nobody wonders where it went. A move of the whole
    // folder changes every name, and its caller says what happened.
    if (selected && indexOf(*m_selectedID) < 0 && !m_movingAll)
        report(L(QStringLiteral("Ghi chú “%@” vừa bị xoá hoặc đổi tên ở nơi khác (dịch vụ đồng "
                                "bộ hoặc chương trình khác)."),
                 title));
}

void NoteStore::announceUnreadable()
{
    QList<QByteArray> fresh;
    for (const QString &path : std::as_const(m_unreadable))
        fresh.append(QFile::encodeName(path));
    fresh += m_undecodable;
    fresh.removeIf([&](const QByteArray &path) { return m_reportedUnreadable.contains(path); });
    if (fresh.isEmpty())
        return;
    for (const QByteArray &path : std::as_const(fresh))
        m_reportedUnreadable.insert(path);
    report(LN(QStringLiteral("%d file .md không đọc được (không phải UTF-8) nên không hiện "
                             "trong danh sách. File vẫn nằm nguyên trong thư mục."),
              fresh.size()) +
           u' ' + unreadableNames(fresh));
}

QString NoteStore::unreadableNames(const QList<QByteArray> &paths)
{
    // The first few by name, so that the user can find them: a count alone says nothing when
    // the names are time stamps.
    constexpr qsizetype shown = 3;
    QStringList names;
    for (const QByteArray &path : paths)
        names.append(QFile::decodeName(path.mid(path.lastIndexOf('/') + 1)));
    names.sort(Qt::CaseInsensitive);
    const QString first = names.mid(0, shown).join(QStringLiteral(", "));
    if (names.size() == 1)
        return L(QStringLiteral("Tên file: %@."), first);
    if (names.size() <= shown)
        return L(QStringLiteral("Tên các file: %@."), first);
    return L(QStringLiteral("Tên các file: %@ và %d file khác."), first, names.size() - shown);
}

void NoteStore::selectFirstIfNone()
{
    if (m_selectedID ? indexOf(*m_selectedID) >= 0 : m_notes.isEmpty())
        return;
    assignSelection(m_notes.isEmpty() ? std::nullopt
                                      : std::optional<QString>(m_notes.first().path));
}

void NoteStore::refreshFromDisk(Reload when)
{
    if (!hasUnsavedText())
        reload(when);
}

void NoteStore::refreshUnchangedFolder()
{
    if (hasUnsavedText())
        return;
    if (m_seenFolder != listingFolder())
        reload();
    else if (m_asScanned)
        selectFirstIfNone();
    else
        // Edits and new notes since the scan are all on disk: put in the order a scan gives,
        // from what the store holds. Scans instead when the store cannot account for a note.
        refreshNames({}, Reload::Always);
}
