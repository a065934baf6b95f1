// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The one span in which two versions of a text differ: what lies before and after it is the
// same in both. A change made elsewhere is applied to the editor as that span alone, so that
// everything around it (and the cursor in it) stays put.
struct OutsideChange {
    qsizetype from = 0;    // where the span starts, in both texts
    qsizetype removed = 0; // its length in the old text
    qsizetype added = 0;   // its length in the new text
    qsizetype oldSize = 0; // the length of the whole old text

    // The longest common start first, then the longest common end of what is left: text added
    // at the end of a repeated run counts as added at its end.
    static OutsideChange between(const QString &before, const QString &after)
    {
        const qsizetype shorter = qMin(before.size(), after.size());
        qsizetype start = 0;
        while (start < shorter && before.at(start) == after.at(start))
            ++start;
        qsizetype end = 0;
        while (end < shorter - start &&
               before.at(before.size() - 1 - end) == after.at(after.size() - 1 - end))
            ++end;
        return {start, before.size() - start - end, after.size() - start - end, before.size()};
    }

    // Where a place in the old text is in the new one: the same place in the text before and
    // after the span (its start stays the start), the end when it was at the end, and the end
    // of what came for a place inside what went.
    qsizetype map(qsizetype at) const
    {
        if (at >= oldSize)
            return oldSize - removed + added;
        if (at <= from)
            return at;
        if (at >= from + removed)
            return at - removed + added;
        return from + added;
    }
};
