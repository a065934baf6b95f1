// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Note.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The folded search keys of a list of notes, kept parallel to it: each is made when first
// needed and dropped when that note's text changes, so that a search after typing folds only
// the note that was typed in.
class SearchIndex {
public:
    // The list was replaced by `after`; a note of `before` (found through its path in
    // `indexBefore`) that comes back with the same text keeps its key.
    void replace(const QList<Note> &before, const QHash<QString, int> &indexBefore,
                 const QList<Note> &after);
    // A new note was put at the top of the list.
    void insertAtTop();
    // The text of the note at position i changed.
    void invalidate(qsizetype i);

    // The notes whose text contains the query, ignoring case and Vietnamese diacritics, in list
    // order. Blank queries give every note. `notes` is the list this index is parallel to.
    QList<Note> filtered(const QList<Note> &notes, const QString &query) const;

private:
    mutable QList<std::optional<QString>> m_keys;
};
