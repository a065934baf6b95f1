// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PathPositions.h"

#include <algorithm>
#include <utility>

void PathPositions::clear()
{
    m_slotOf.clear();
    m_placeOf.clear();
    m_slotAt.clear();
}

int PathPositions::value(const QString &path, int missing) const
{
    const auto at = m_slotOf.constFind(path);
    return at == m_slotOf.cend() ? missing : m_placeOf[size_t(*at)];
}

void PathPositions::move(int from, int to)
{
    if (from == to)
        return;
    const auto begin = m_slotAt.begin();
    if (from < to)
        std::rotate(begin + from, begin + from + 1, begin + to + 1);
    else
        std::rotate(begin + to, begin + from, begin + from + 1);
    // Every place between the two ends holds a slot whose first place may have changed, unless
    // its path also occurs before them. From the top down, so that the lowest place wins.
    const auto [low, high] = std::minmax(from, to);
    for (int place = high; place >= low; --place) {
        int &first = m_placeOf[size_t(m_slotAt[size_t(place)])];
        if (first >= low)
            first = place;
    }
}
