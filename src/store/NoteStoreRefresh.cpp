// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteStore.h"

#include <algorithm>
#include <utility>
#include <vector>

bool NoteStore::refreshNames(const std::set<std::string> &names, Reload when)
{
    if (hasUnsavedText())
        return false;
    finishReading();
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
