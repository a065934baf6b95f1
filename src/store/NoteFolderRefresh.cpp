// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteFolder.h"

#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

using NoteFiles::Stamp;

// One entry named by the caller: as the last scan saw it, as it is now, and the note it holds.
struct NoteFolder::Named {
    const std::string *name = nullptr;
    std::optional<Stamp> before; // none: not there at the last scan
    Stamp now;
    bool exists = false; // the folder holds the entry (a dangling link too)
    EntryPath at;        // at.path null when the name is not UTF-8
    std::optional<Note> note;
    std::optional<NoteFiles::Stamp> stamp;
    bool read = false;

    bool changed() const { return !before || !exists || *before != now; }
    // Whether a scan would read the entry unless its version is known.
    bool readable() const { return exists && now.kind != Stamp::Kind::Missing; }
};

namespace {

// Sorted lists stay sorted, as a scan lists them.
template <typename List, typename Item> bool sortedHas(const List &list, const Item &item)
{
    return std::binary_search(list.cbegin(), list.cend(), item);
}

template <typename List, typename Item> void sortedPut(List &list, const Item &item, bool in)
{
    const auto at = std::lower_bound(list.begin(), list.end(), item);
    const bool there = at != list.end() && *at == item;
    if (in && !there)
        list.insert(at, item);
    else if (!in && there)
        list.erase(at);
}

} // namespace

std::vector<NoteFolder::Named> NoteFolder::lookAt(const std::set<std::string> &names,
                                                  const FolderScan::Folder &listed,
                                                  bool &linked) const
{
    std::vector<Named> looked;
    for (const std::string &name : names) {
        if (!FolderScan::namesANote(name))
            continue;
        Named entry;
        entry.name = &name;
        if (const auto seen = m_seen.find(name); seen != m_seen.end())
            entry.before = seen->second;
        const std::optional<Stamp> now = listed.look(name, linked);
        if (!entry.before && !now)
            continue; // came and went between two looks
        entry.exists = now.has_value();
        entry.now = now.value_or(FolderScan::unknownStamp());
        entry.at = pathOf(name);
        looked.push_back(std::move(entry));
    }
    return looked;
}

bool NoteFolder::accountsFor(const std::vector<Named> &looked, const Held &held) const
{
    // Every entry left unnamed holds what the last scan found there: a note, an unreadable or an
    // undecodable file. When the counts say otherwise, the names do not account for everything.
    qsizetype seenBefore = 0;
    qsizetype hadNote = 0;
    qsizetype wasUnreadable = 0;
    qsizetype wasUndecodable = 0;
    for (const Named &entry : looked) {
        seenBefore += entry.before ? 1 : 0;
        if (entry.at.path.isNull()) {
            wasUndecodable += sortedHas(m_undecodable, entry.at.raw) ? 1 : 0;
        } else {
            hadNote += held.index.contains(entry.at.path) ? 1 : 0;
            wasUnreadable += sortedHas(m_unreadable, entry.at.path) ? 1 : 0;
        }
    }
    const qsizetype count = held.notes.size();
    return held.index.size() == count &&
           qsizetype(m_seen.size()) - seenBefore == (count - hadNote) +
                                                        (m_unreadable.size() - wasUnreadable) +
                                                        (m_undecodable.size() - wasUndecodable);
}

void NoteFolder::takeNamed(const std::vector<Named> &looked, bool linked)
{
    for (const Named &entry : looked) {
        if (entry.exists)
            m_seen.insert_or_assign(*entry.name, entry.now);
        else
            m_seen.erase(*entry.name);
        if (entry.note)
            m_stamps.insert(entry.at.path, *entry.stamp);
        else if (!entry.at.path.isNull())
            forgetStamp(entry.at.path);
    }
    m_sawLinks = m_sawLinks || linked;
}

void NoteFolder::readNamed(Named &entry, const FolderScan::Folder &listed, const Held &held,
                           bool &linked) const
{
    // A file in the version known is not read.
    if (!entry.readable())
        return;
    if ((entry.note = known(held, entry.at.path, entry.now))) {
        entry.stamp = m_stamps.value(entry.at.path);
        return;
    }
    const NoteFiles::ReadResult result = listed.read(*entry.name);
    entry.read = true;
    entry.stamp = result.stamp;
    if (result.stamp) {
        entry.now = *result.stamp;
        linked = linked || result.stamp->links > 1;
    }
    entry.note = noteOf(entry.at.path, result);
}

std::optional<QList<Note>> NoteFolder::unnamedNotes(const std::vector<Named> &looked,
                                                    const Held &held) const
{
    // The other notes as a scan loads them again: their disk text and time.
    QSet<QString> namedPaths;
    for (const Named &entry : looked)
        namedPaths.insert(entry.at.path);
    QList<Note> notes;
    notes.reserve(held.notes.size());
    for (const Note &was : held.notes) {
        if (namedPaths.contains(was.path))
            continue;
        if (!m_stamps.contains(was.path))
            return std::nullopt; // a note whose file was never seen: only a scan can tell
        notes.append(
            Note(was.path, was.diskText, was.diskModified, was.diskModified, was.diskText));
    }
    return notes;
}

bool NoteFolder::unnamedWithoutVersion(const QSet<QString> &named, const Held &held) const
{
    for (const QSet<QString> *paths : {held.edited, &m_forgotten}) {
        for (const QString &path : *paths) {
            if (!named.contains(path) && held.index.contains(path) && !m_stamps.contains(path))
                return true;
        }
    }
    return false;
}

NoteFolder::One NoteFolder::oneChanged(const std::vector<Named> &looked, const Held &held,
                                       Note *note) const
{
    if (!held.edited || m_forgotAll)
        return One::None;
    // Only the held notes edited or named can differ from what a load gives or be out of order;
    // only those edited since the scan or whose version was forgotten can lack a version.
    QSet<QString> named;
    const Named *changed = nullptr;
    qsizetype movers = 0;
    for (const Named &entry : looked) {
        if (entry.at.path.isNull())
            continue;
        named.insert(entry.at.path);
        const bool isHeld = held.index.contains(entry.at.path);
        if (isHeld || entry.note) {
            ++movers;
            changed = isHeld && entry.note ? &entry : nullptr;
        }
    }
    const auto unnamedHeld = [&](const QString &path) {
        return !named.contains(path) && held.index.contains(path);
    };
    if (unnamedWithoutVersion(named, held))
        return One::ScanInstead; // a note whose file was never seen: only a scan can tell
    const QString *edited = nullptr;
    for (const QString &path : *held.edited) {
        if (unnamedHeld(path)) {
            ++movers;
            edited = &path;
        }
    }
    if (movers != 1)
        return One::None;
    if (changed) {
        *note = *changed->note;
        return One::Found;
    }
    if (!edited)
        return One::None; // a note came or went
    const Note &was = held.notes.at(held.index.value(*edited));
    *note = Note(was.path, was.diskText, was.diskModified, was.diskModified, was.diskText);
    return One::Found;
}

NoteFolder::Listing NoteFolder::refresh(const std::set<std::string> &names, const Held &held,
                                        Quiet quiet)
{
    const FolderScan::Folder listed(m_path);
    if (!listed.isOpen() || !scanned() || m_missing || chosenIsMissing())
        return {Listing::Kind::ScanInstead, {}};
    bool linked = false;
    std::vector<Named> looked = lookAt(names, listed, linked);
    if (quiet.unchanged && std::none_of(looked.cbegin(), looked.cend(),
                                        [](const Named &entry) { return entry.changed(); })) {
        m_sawLinks = m_sawLinks || linked;
        return {Listing::Kind::Unchanged, {}};
    }
    if (!accountsFor(looked, held))
        return {Listing::Kind::ScanInstead, {}};

    // Each named entry as a scan takes it.
    QStringList unreadable = m_unreadable;
    QList<QByteArray> undecodable = m_undecodable;
    qsizetype loadedCount = held.notes.size();
    bool readAgain = false;
    for (Named &entry : looked) {
        if (entry.at.path.isNull()) {
            sortedPut(undecodable, entry.at.raw, entry.exists);
            continue;
        }
        loadedCount -= held.index.contains(entry.at.path) ? 1 : 0;
        readNamed(entry, listed, held, linked);
        sortedPut(unreadable, entry.at.path, entry.exists && !entry.note);
        loadedCount += entry.note ? 1 : 0;
        readAgain = readAgain || (entry.read && entry.note);
    }
    // Every file as last seen (the owner's own save): nothing moves.
    if (quiet.asBefore && !readAgain && unreadable == m_unreadable &&
        undecodable == m_undecodable && loadedCount == held.notes.size()) {
        takeNamed(looked, linked);
        return {Listing::Kind::AsBefore, {}};
    }

    Note one;
    switch (oneChanged(looked, held, &one)) {
    case One::ScanInstead:
        return {Listing::Kind::ScanInstead, {}};
    case One::Found:
        takeNamed(looked, linked);
        m_unreadable = std::move(unreadable);
        m_undecodable = std::move(undecodable);
        return {Listing::Kind::OneMoved, {std::move(one)}};
    case One::None:
        break;
    }
    std::optional<QList<Note>> unnamed = unnamedNotes(looked, held);
    if (!unnamed)
        return {Listing::Kind::ScanInstead, {}};
    Listing listing{Listing::Kind::Loaded, std::move(*unnamed)};
    takeNamed(looked, linked);
    for (Named &entry : looked) {
        if (entry.note)
            listing.notes.append(std::move(*entry.note));
    }
    m_unreadable = std::move(unreadable);
    m_undecodable = std::move(undecodable);
    return listing;
}
