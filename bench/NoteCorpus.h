#pragma once

#include <QByteArray>
#include <QList>

// Realistic note texts for benchmarks: mixed Vietnamese and English, about 2.4 KB of UTF-8
// each, with a title line, paragraphs and lists. The same count always gives the same notes.
namespace NoteCorpus {

QList<QByteArray> notes(int count);

} // namespace NoteCorpus
