// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteFolder.h"

#include "store/Log.h"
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
};

namespace {

using Slot = NoteFolder::Slot;

// Reads the files at the given positions: on a few threads when there are many, as reading and
// checking the UTF-8 of thousands of files is most of a first load.
template <typename NoteOf>
void readInto(const FolderScan::Folder &folder, std::vector<Slot> &files,
              const std::vector<size_t> &wanted, const NoteOf &noteOf)
{
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < wanted.size();) {
            Slot &slot = files[wanted[i]];
            const NoteFiles::ReadResult result = folder.read(slot.entry->name);
            slot.read = true;
            slot.stamp = result.stamp;
            slot.note = noteOf(slot.path, result);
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

NoteFolder::Listing NoteFolder::scan(const Held &held, Quiet quiet)
{
    ++m_scans;
    // Only the app's own folder is made when missing. A chosen one may be a drive that is not
    // mounted: notes made under its mount point would vanish when it mounts.
    const bool missing = chosenIsMissing();
    if (m_path == QDir::cleanPath(defaultFolder()) && !QDir().mkpath(m_path))
        qCWarning(lcStore) << "cannot make the notes folder" << m_path;
    if (m_path != m_scannedPath) // first scan of this folder
        StaleTemporaryFiles::sweep(m_path);

    const FolderScan::Folder listed(m_path);
    const FolderScan::Scan found = listed.scan(m_seen);
    m_sawLinks = found.linked;
    if (quiet.unchanged && found.unchangedFrom(m_seen) && scanned() && missing == m_missing)
        return {Listing::Kind::Unchanged, {}};
    std::vector<Entry> entries = found.all();

    std::vector<Slot> files;
    QList<QByteArray> undecodable;
    inListingOrder(entries, files, undecodable);

    std::vector<size_t> toRead;
    for (size_t i = 0; i < files.size(); ++i) {
        Slot &slot = files[i];
        if ((slot.note = known(held, slot.path, slot.entry->state)))
            slot.stamp = m_stamps.value(slot.path);
        else if (slot.entry->state.kind != Stamp::Kind::Missing)
            toRead.push_back(i); // also other kinds: the read says they are no note
    }
    readInto(listed, files, toRead, &NoteFolder::noteOf);
    m_sawLinks = takeReadStates(listed, files, entries, found.linked);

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
    m_missing = missing;
    m_unreadable = std::move(unreadable);
    m_undecodable = std::move(undecodable);
    listing.kind = Listing::Kind::Loaded;
    return listing;
}
