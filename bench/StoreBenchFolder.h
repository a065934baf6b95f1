// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The note folders the store benchmarks work on, and the stores opened on them.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class NoteStore;

namespace StoreBenchFolder {

// The program's temporary home folder, set once before any benchmark runs.
QString &benchHome();

// A folder of `count` note files, written once per size and reused by every benchmark.
struct Folder {
    QString path;
    QList<QByteArray> utf8;
    qint64 bytes = 0;
};

bool writeAll(const QByteArray &path, const QByteArray &bytes);
QString fileName(int index);
const Folder &folder(int count);

// A store on that folder, through the same setting the app uses. It loads the folder, with no
// search keys yet.
std::unique_ptr<NoteStore> openStore(const Folder &notes);
bool holdsAll(benchmark::State &state, const NoteStore &store, const Folder &notes);

// Two versions of one note in the middle of the folder; alternating them makes every update a
// real change.
struct Edit {
    QString path;
    QString texts[2];
};

Edit editOf(const Folder &notes);

} // namespace StoreBenchFolder
