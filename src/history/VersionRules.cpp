// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/VersionRules.h"

#include <QSet>

#include <algorithm>

namespace VersionRules {

// Decides from its arguments alone which texts deserve a version and which versions go.
// worthKeeping turns to isLargeChange only while the last version is younger than quietMs.
// isLargeChange strips the common start and end and measures the rest: 20 of 100 characters
// replaced gives 100 > 100, not large, while 21 gives 105.
bool isLargeChange(QStringView before, QStringView after)
{
    if (after.isEmpty())
        return !before.isEmpty();
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype start = 0;
    while (start < shorter && before[start] == after[start])
        ++start;
    qsizetype end = 0;
    // The bound stops the end from reusing characters counted in the start: aa to aaa gives start
    // 2, end 0, changed 1.
    while (end < shorter - start &&
           before[before.size() - 1 - end] == after[after.size() - 1 - end])
        ++end;
    const qsizetype changed = std::max(before.size(), after.size()) - start - end;
    return changed * 5 > before.size();
}

bool worthKeeping(QStringView onDisk, QStringView replacing, std::optional<qint64> sinceLastMs)
{
    if (onDisk.isEmpty() || onDisk == replacing)
        return false; // nothing that could be lost
    if (!sinceLastMs || *sinceLastMs >= quietMs)
        return true;
    return isLargeChange(onDisk, replacing);
}

QList<QDateTime> thinnedOut(const QList<QDateTime> &times, const QDateTime &now)
{
    QList<QDateTime> newestFirst = times;
    std::sort(newestFirst.begin(), newestFirst.end(), std::greater<>());
    QList<QDateTime> out;
    QSet<qint64> hours;
    QSet<qint64> days;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    for (const QDateTime &time : std::as_const(newestFirst)) {
        const qint64 ms = time.toMSecsSinceEpoch();
        const qint64 age = nowMs - ms;
        if (age <= dayMs)
            continue;
        bool kept = false;
        if (age <= 7 * dayMs)
            kept = !hours.contains(ms / hourMs);
        else if (age <= keptMs)
            kept = !days.contains(ms / dayMs);
        // Going newest first, the first version seen in an hour or day is its newest. Of two from
        // 10:50 and 10:10 UTC three days ago, 10:10 goes.
        hours.insert(ms / hourMs);
        days.insert(ms / dayMs);
        if (!kept)
            out.append(time);
    }
    return out;
}

} // namespace VersionRules
