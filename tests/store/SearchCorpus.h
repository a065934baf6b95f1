// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Note.h"

#include <QList>
#include <QStringList>

// Generated note texts and queries for comparing search with its plain definition: Vietnamese,
// English and mixed text, composed and decomposed, đ/Đ, every letter case, emoji, other scripts,
// lone surrogates. The same seed always gives the same texts.
namespace SearchCorpus {

QStringList notes(int count, quint32 seed);
// Fixed awkward queries, every prefix of a few phrases, and pieces cut out of the notes (some
// re-cased or decomposed).
QStringList queries(const QStringList &notes, quint32 seed);
// Notes holding the texts, at made-up paths, in the same order.
QList<Note> asNotes(const QStringList &texts);

} // namespace SearchCorpus
