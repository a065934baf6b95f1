// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteFolder.h"

#include "store/Log.h"
#include "store/NoteIndexCache.h"
#include "store/OnThreads.h"
#include "store/StaleTemporaryFiles.h"

#include <QDir>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace {

using FolderScan::Entry;
using NoteFiles::Stamp;

} // namespace

// One note entry of a scan, in listing order.
struct NoteFolder::Slot {
    Entry *entry = nullptr;
    QString path;
    std::optional<Note> note; // none: unreadable
    std::optional<NoteFiles::Stamp> stamp;
    bool read = false;
    bool answered = false; // by the note index: the note holds the start of its text only
};

namespace {

using Slot = NoteFolder::Slot;

// Reads the files at the given positions: on a few threads when there are many, as reading and
// checking the UTF-8 of thousands of files is most of a first load.
template <typename NoteOf>
void readInto(const FolderScan::Folder &folder, std::vector<Slot> &files,
              const std::vector<size_t> &wanted, const NoteOf &noteOf)
{
    onFileThreads(wanted.size(), [&](size_t i) {
        Slot &slot = files[wanted[i]];
        const NoteFiles::ReadResult result = folder.read(slot.entry->name);
        slot.read = true;
        slot.stamp = result.stamp;
        slot.note = noteOf(slot.path, result);
    });
}

// The note index of a folder, loaded on a thread of its own while the folder is listed and
// stated (it is mostly one read and a checksum).
class IndexLoad {
public:
    IndexLoad(const QString &folder, bool wanted)
    {
        if (wanted)
            m_thread = std::thread([this, folder] { m_index = NoteIndexCache::load(folder); });
    }
    ~IndexLoad() { wait(); }
    IndexLoad(const IndexLoad &) = delete;
    IndexLoad &operator=(const IndexLoad &) = delete;

    const NoteIndexCache *index()
    {
        wait();
        return m_index ? &*m_index : nullptr;
    }

private:
    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    std::optional<NoteIndexCache> m_index;
    std::thread m_thread;
};

// Looks at every entry not looked at yet, on the readers' threads: what the index is checked
// against. True when some note has further names.
bool statAll(const FolderScan::Folder &folder, std::vector<Entry> &entries)
{
    std::atomic<bool> linked{false};
    onFileThreads(entries.size(), [&](size_t i) {
        Entry &entry = entries[i];
        if (entry.state.kind != Stamp::Kind::Unknown)
            return;
        bool shared = false;
        entry.state = folder.stateOf(entry.name, shared);
        if (shared)
            linked.store(true, std::memory_order_relaxed);
    });
    return linked;
}

// The note the index answers for a slot: the start of its text, when the file is still in the
// version the index saw.
std::optional<Note> fromIndex(const NoteIndexCache &index, const Slot &slot)
{
    const NoteIndexCache::Entry *kept = index.find(slot.entry->name);
    if (!kept || !kept->state.sameVersion(slot.entry->state))
        return std::nullopt;
    const QString start = QString::fromUtf8(kept->head);
    const QDateTime date = slot.entry->state.modified;
    return Note(slot.path, start, date, date, start);
}

// What the reads found out about the entries: each read file's version, and whether any note
// has further names. The entries a first scan left unlooked at are looked at now.
bool takeReadStates(const FolderScan::Folder &listed, std::vector<Slot> &files,
                    std::vector<Entry> &entries, bool linked)
{
    for (Slot &slot : files) {
        if (slot.read && slot.stamp) {
            slot.entry->state = *slot.stamp;
            linked = linked || slot.stamp->links > 1;
        }
    }
    for (Entry &entry : entries) {
        if (entry.state.kind == Stamp::Kind::Unknown)
            entry.state = listed.stateOf(entry.name, linked);
    }
    return linked;
}

} // namespace

void NoteFolder::inListingOrder(std::vector<FolderScan::Entry> &entries, std::vector<Slot> &files,
                                QList<QByteArray> &undecodable) const
{
    // Names in text order, then names that are not UTF-8 (known by their bytes, as they have no
    // faithful text form) in byte order. Hidden entries are left out; pipes, sockets and dangling
    // links count as unreadable notes like any other file that is not a regular one.
    files.reserve(entries.size());
    for (Entry &entry : entries) {
        EntryPath named = pathOf(entry.name);
        if (named.path.isNull())
            undecodable.append(std::move(named.raw));
        else
            files.push_back({&entry, std::move(named.path), {}, {}, false});
    }
    std::sort(files.begin(), files.end(),
              [](const Slot &a, const Slot &b) { return a.path < b.path; });
    std::sort(undecodable.begin(), undecodable.end());
}

std::vector<size_t> NoteFolder::answerKnown(const Held &held, const NoteIndexCache *index,
                                            std::vector<Slot> &files) const
{
    // On the readers' threads: decoding the index's text starts is most of a start from it.
    // Everything looked at here is only read.
    const auto answer = [&](size_t i) {
        Slot &slot = files[i];
        if ((slot.note = known(held, slot.path, slot.entry->state))) {
            slot.stamp = m_stamps.value(slot.path);
        } else if (index && (slot.note = fromIndex(*index, slot))) {
            slot.stamp = slot.entry->state;
            slot.answered = true;
        }
    };
    if (index)
        onFileThreads(files.size(), answer);
    else
        for (size_t i = 0; i < files.size(); ++i)
            answer(i);
    std::vector<size_t> toRead;
    for (size_t i = 0; i < files.size(); ++i) {
        // Also other kinds than a regular file: the read says they are no note.
        if (!files[i].note && files[i].entry->state.kind != Stamp::Kind::Missing)
            toRead.push_back(i);
    }
    return toRead;
}

NoteFolder::Listing NoteFolder::scan(const Held &held, Quiet quiet, Start start)
{
    ++m_scans;
    // Only the app's own folder is made when missing. A chosen one may be a drive that is not
    // mounted: notes made under its mount point would vanish when it mounts.
    const bool missing = chosenIsMissing();
    if (m_path == QDir::cleanPath(defaultFolder()) && !QDir().mkpath(m_path))
        qCWarning(lcStore) << "cannot make the notes folder" << m_path;
    if (m_path != m_scannedPath) // first scan of this folder
        StaleTemporaryFiles::sweep(m_path);

    IndexLoad loading(m_path, start == Start::FromIndex);
    const FolderScan::Folder listed(m_path);
    const FolderScan::Scan found = listed.scan(m_seen);
    m_sawLinks = found.linked;
    if (quiet.unchanged && found.unchangedFrom(m_seen) && scanned() && missing == m_missing)
        return {Listing::Kind::Unchanged, {}};
    std::vector<Entry> entries = found.all();
    bool linked = found.linked;
    const NoteIndexCache *index = nullptr;
    if (start == Start::FromIndex) {
        linked = statAll(listed, entries) || linked;
        index = loading.index();
    }

    std::vector<Slot> files;
    QList<QByteArray> undecodable;
    inListingOrder(entries, files, undecodable);

    readInto(listed, files, answerKnown(held, index, files), &NoteFolder::noteOf);
    m_sawLinks = takeReadStates(listed, files, entries, linked);

    Listing listing;
    listing.notes.reserve(qsizetype(files.size()));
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
        if (slot.answered)
            listing.unread.push_back({slot.path, slot.entry->name, *slot.stamp});
        listing.notes.append(std::move(*slot.note));
    }
    m_seen = FolderScan::tableOf(entries);
    m_scannedPath = m_path;
    m_stamps = std::move(stamps);
    m_forgotten.clear();
    m_forgotAll = false;

    // Every file as last seen (a watch of the folder also wakes up for the owner's own saves).
    const qsizetype count = held.notes.size();
    if (quiet.asBefore && !readAgain && unreadable == m_unreadable &&
        undecodable == m_undecodable && listing.notes.size() == count &&
        held.index.size() == count && missing == m_missing)
        return {Listing::Kind::AsBefore, {}};
    listing.asIndexed = index && listing.unread.size() == size_t(listing.notes.size()) &&
                        index->entries().size() == listing.unread.size();
    m_missing = missing;
    m_unreadable = std::move(unreadable);
    m_undecodable = std::move(undecodable);
    listing.kind = Listing::Kind::Loaded;
    return listing;
}
