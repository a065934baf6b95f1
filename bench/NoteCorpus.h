// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Realistic note texts for benchmarks: mixed Vietnamese and English, about 2.4 KB of UTF-8
// each, with a title line, paragraphs and lists. The same count always gives the same notes.
namespace NoteCorpus {

QList<QByteArray> notes(int count);

// The baseline of a search: how many of the notes hold the UTF-8 bytes of query, found with a
// plain byte substring scan.
qsizetype countContaining(const QList<QByteArray> &notes, const QByteArray &query);

} // namespace NoteCorpus
