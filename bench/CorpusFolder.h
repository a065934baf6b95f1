// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// Folders of generated notes as people keep them for years: names "yyyy-MM-dd HH.mm.ss.md"
// written in random creation order (" 2", " 3" … when a second is taken), Vietnamese, English
// and mixed text with one note in twenty stored decomposed (NFD), sizes from a few bytes to a few
// hundred KB with a long tail, and modification times spread after the creation times. The
// same count and seed always give the same files.
namespace CorpusFolder {

constexpr quint64 defaultSeed = 20241217;

// Writes count notes into dir, which is made and must hold no notes yet. False, with error,
// when a file cannot be written.
[[nodiscard]] bool make(int count, const QString &dir, quint64 seed, QString *error);

// $QUILLON_BENCH_CACHE, else "bench-corpus" beside the programs' bin folder (in the build tree).
QString cacheRoot();

// The cached folder of count notes of the default seed, generated on first use. Exits the
// program when it cannot be made.
QString cached(int count);

// Bytes of the regular files in dir whose names do not start with '.'.
qint64 bytesOnDisk(const QString &dir);

} // namespace CorpusFolder
