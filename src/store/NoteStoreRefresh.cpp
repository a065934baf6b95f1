// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteStore.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using FolderScan::State;

// One entry named by the caller: as the last scan saw it, as it is now, and the note it holds.
struct Named {
    const std::string *name = nullptr;
    std::optional<State> before; // none: not there at the last scan
    State now;
    bool exists = false; // the folder holds the entry (a dangling link too)
    QString path;        // null when the name is not UTF-8
    QByteArray rawPath;  // the path in bytes, for such a name
    std::optional<Note> note;
    std::optional<NoteFiles::Stamp> stamp;
    bool read = false;

    // Whether a scan would list the entry, and read it unless its version is known.
    bool present() const { return exists; }
    bool readable() const { return exists && now.kind != State::Kind::Missing; }
};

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

bool NoteStore::refreshNames(const std::set<std::string> &names, Reload when)
{
    if (hasUnsavedText())
        return false;
    const QString folder = listingFolder();
    const FolderScan::Folder listed(folder);
    const auto scanInstead = [&] {
        reload(when);
        return true;
    };
    if (!listed.isOpen() || m_seenFolder != folder || m_folderMissing || chosenFolderIsMissing())
        return scanInstead();

    const QByteArray folderBytes = QFile::encodeName(folder);
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    std::vector<Named> looked;
    bool linked = false;
    bool differs = false;
    for (const std::string &name : names) {
        if (!FolderScan::namesANote(name))
            continue;
        Named entry;
        entry.name = &name;
        if (const auto seen = m_seen.find(name); seen != m_seen.end())
            entry.before = seen->second;
        const std::optional<State> now = listed.look(name, linked);
        if (!entry.before && !now)
            continue; // came and went between two looks
        entry.exists = now.has_value();
        if (now)
            entry.now = *now;
        differs = differs || !entry.before || !now || *entry.before != *now;
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString decoded = decoder.decode(QByteArrayView(name.data(), qsizetype(name.size())));
        if (decoder.hasError())
            entry.rawPath = folderBytes + '/' + QByteArray::fromStdString(name);
        else
            entry.path = prefix + decoded;
        looked.push_back(std::move(entry));
    }
    if (!differs && (when == Reload::IfChanged || m_asScanned)) {
        m_seenLinked = m_seenLinked || linked;
        selectFirstIfNone();
        return true;
    }

    // Every entry left unnamed holds what the last scan found there: a note, an unreadable or an
    // undecodable file. When the counts say otherwise, the names do not account for everything.
    qsizetype seenBefore = 0;
    qsizetype hadNote = 0;
    qsizetype wasUnreadable = 0;
    qsizetype wasUndecodable = 0;
    for (const Named &entry : looked) {
        seenBefore += entry.before ? 1 : 0;
        if (entry.path.isNull()) {
            wasUndecodable += sortedHas(m_undecodable, entry.rawPath) ? 1 : 0;
        } else {
            hadNote += indexOf(entry.path) >= 0 ? 1 : 0;
            wasUnreadable += sortedHas(m_unreadable, entry.path) ? 1 : 0;
        }
    }
    if (m_index.size() != m_notes.size() ||
        qsizetype(m_seen.size()) - seenBefore != (m_notes.size() - hadNote) +
                                                     (m_unreadable.size() - wasUnreadable) +
                                                     (m_undecodable.size() - wasUndecodable))
        return scanInstead();

    // Each named entry as a scan takes it: a file in the version the store knows is not read.
    QStringList unreadable = m_unreadable;
    QList<QByteArray> undecodable = m_undecodable;
    qsizetype loadedCount = m_notes.size() - hadNote;
    bool readAgain = false;
    for (Named &entry : looked) {
        if (entry.path.isNull()) {
            sortedPut(undecodable, entry.rawPath, entry.present());
            continue;
        }
        if (entry.readable()) {
            const int at = indexOf(entry.path);
            const auto known = m_stamps.constFind(entry.path);
            if (at >= 0 && known != m_stamps.cend() && entry.now.matches(*known)) {
                const Note &was = m_notes.at(at);
                entry.note =
                    Note(was.path, was.diskText, was.diskModified, was.diskModified, was.diskText);
                entry.stamp = *known;
            } else {
                NoteFiles::ReadResult result = listed.read(*entry.name);
                entry.read = true;
                entry.stamp = result.stamp;
                if (result.stamp) {
                    entry.now = State::of(*result.stamp);
                    linked = linked || result.stamp->links > 1;
                }
                if (result.text) {
                    const QDateTime date = result.stamp->modified;
                    entry.note = Note(entry.path, *result.text, date, date, *result.text);
                }
            }
        }
        sortedPut(unreadable, entry.path, entry.present() && !entry.note);
        loadedCount += entry.note ? 1 : 0;
        readAgain = readAgain || (entry.read && entry.note);
    }

    const auto takeEntries = [&] {
        for (const Named &entry : looked) {
            if (entry.present())
                m_seen.insert_or_assign(*entry.name, entry.now);
            else
                m_seen.erase(*entry.name);
            if (entry.note)
                m_stamps.insert(entry.path, *entry.stamp);
            else if (!entry.path.isNull())
                m_stamps.remove(entry.path);
        }
        m_seenLinked = m_seenLinked || linked;
    };
    // Every file as the store last saw it (the store's own save): nothing moves, nobody is told.
    const bool selectionValid = m_selectedID ? indexOf(*m_selectedID) >= 0 : m_notes.isEmpty();
    if (when == Reload::IfChanged && !readAgain && unreadable == m_unreadable &&
        undecodable == m_undecodable && selectionValid && loadedCount == m_notes.size()) {
        takeEntries();
        return true;
    }

    // The other notes as a scan loads them again: their disk text and time.
    QSet<QString> namedPaths;
    for (const Named &entry : looked)
        namedPaths.insert(entry.path);
    QList<Note> loaded;
    loaded.reserve(loadedCount);
    for (const Note &was : std::as_const(m_notes)) {
        if (namedPaths.contains(was.path))
            continue;
        if (!m_stamps.contains(was.path))
            return scanInstead(); // a note whose file the store never saw: only a scan can tell
        loaded.append(
            Note(was.path, was.diskText, was.diskModified, was.diskModified, was.diskText));
    }
    takeEntries();
    for (Named &entry : looked) {
        if (entry.note)
            loaded.append(std::move(*entry.note));
    }
    m_unsaved.clear();
    replaceLoaded(std::move(loaded));
    m_unreadable = std::move(unreadable);
    m_undecodable = std::move(undecodable);
    announceUnreadable();
    selectFirstIfNone();
    return true;
}

QList<Note> NoteStore::sortedAsLoaded(QList<Note> notes)
{
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(size_t(notes.size()));
    for (qsizetype i = 0; i < notes.size(); ++i)
        order.emplace_back(notes.at(i).modified.toMSecsSinceEpoch(), i);
    std::sort(order.begin(), order.end(), [&](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first
                                  : notes.at(a.second).path < notes.at(b.second).path;
    });
    QList<Note> sorted;
    sorted.reserve(notes.size());
    for (const auto &[time, i] : order)
        sorted.append(std::move(notes[i]));
    return sorted;
}
