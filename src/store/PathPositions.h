// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>

#include <vector>

// Where each path is in a list of paths (its first place, when it occurs more than once), for a
// list that is rebuilt whole now and then and often has one element moved: a move renumbers the
// places between its two ends as plain integers and leaves the hash alone, so moving a note past
// every other one costs a pass over an array, not a hash update per note.
class PathPositions {
public:
    // Indexes a list of count paths, the one at place i being pathAt(i).
    template <typename PathAt> void rebuild(qsizetype count, PathAt pathAt)
    {
        clear();
        m_slotOf.reserve(count);
        m_slotAt.resize(size_t(count));
        for (qsizetype place = 0; place < count; ++place) {
            const qsizetype known = m_slotOf.size();
            int &slot = m_slotOf[pathAt(place)];
            if (m_slotOf.size() != known) {
                slot = int(m_placeOf.size());
                m_placeOf.push_back(int(place));
            }
            m_slotAt[size_t(place)] = slot;
        }
    }
    void clear();

    // The first place of path, or missing when it is not listed.
    int value(const QString &path, int missing = -1) const;
    bool contains(const QString &path) const { return m_slotOf.contains(path); }
    // The number of different paths listed.
    qsizetype size() const { return m_slotOf.size(); }

    // The element at place from went to place to; those between moved one place towards from.
    void move(int from, int to);

private:
    QHash<QString, int> m_slotOf; // path -> its slot, the same for as long as it is listed
    std::vector<int> m_placeOf;   // slot -> the first place of its path
    std::vector<int> m_slotAt;    // place -> the slot of the path there
};
