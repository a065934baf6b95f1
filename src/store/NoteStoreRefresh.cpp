// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteStore.h"

#include <algorithm>
#include <utility>
#include <vector>

// Brings the list in line with the folder from a set of names, without loading every file where
// that can be avoided. With unsaved text nothing is touched and the answer is false. Otherwise the
// listing goes through takeListing, where a single moved note ends in replaceOne, unless the
// folder asks for a full scan. Both routes keep one order, newest first and equal times by path,
// which placeOf relies on for its binary search.
bool NoteStore::refreshNames(const std::set<std::string> &names, Reload when)
{
    if (hasUnsavedText())
        return false;
    NoteFolder::Listing listing = m_folder.refresh(names, held(), quietFor(when));
    if (listing.kind == NoteFolder::Listing::Kind::ScanInstead)
        reload(when);
    else
        takeListing(std::move(listing), m_folder.missing());
    return true;
}

QList<Note> NoteStore::sortedAsLoaded(QList<Note> notes)
{
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(size_t(notes.size()));
    for (qsizetype i = 0; i < notes.size(); ++i)
        order.emplace_back(notes.at(i).modified.toMSecsSinceEpoch(), i);
    // Paths are read from notes while sorting, so the notes may be moved out only afterwards.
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

int NoteStore::placeOf(const Note &note, int from) const
{
    // The other notes are in load order already: binary search on either side of `from`.
    const qint64 time = note.modified.toMSecsSinceEpoch();
    const auto goesBefore = [&](const Note &other) {
        const qint64 otherTime = other.modified.toMSecsSinceEpoch();
        return otherTime != time ? otherTime > time : other.path < note.path;
    };
    const auto begin = m_notes.cbegin();
    const auto above = std::partition_point(begin, begin + from, goesBefore);
    if (above != begin + from)
        return int(above - begin);
    // The note still fills its old place, and lifting it out shifts the later ones up by one. From
    // 2, with the first older note at 5, the result is 4; if it passes none, 3 - 1 leaves it at 2.
    return int(std::partition_point(begin + from + 1, m_notes.cend(), goesBefore) - begin) - 1;
}

void NoteStore::replaceOne(Note note)
{
    takeTyped();
    const int from = indexOf(note.path);
    if (keeper() && !m_movingAll)
        keeper()->replacedOutside({m_notes.at(from)}, {note});
    // Compared before the move below overwrites the old text.
    const bool sameText = m_notes.at(from).text == note.text;
    const int to = placeOf(note, from);
    m_notes[from] = std::move(note);
    m_notes.move(from, to);
    m_search.move(m_notes, from, to, !sameText);
    m_index.move(from, to);
    m_asScanned = true;
    m_edited.clear();
    emit noteMoved(m_notes.at(to).path, from, to);
    emit notesChanged();
}
