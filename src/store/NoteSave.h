// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/NoteFiles.h"
#include "store/VersionKeeper.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

// The file side of saving one note: look at the file, write the text durably or, when another
// program changed the file, put the text into a conflict copy. Touches no store state, so it may
// run on a worker thread; the store applies the outcome on its own thread.
namespace NoteSave {

// What the store knew about the note when the save began.
struct Request {
    QString path;
    QString text;     // to be saved
    QString diskText; // the version the store last read or wrote
    QDateTime diskModified;
    std::optional<NoteFiles::Stamp> seen;  // that version's stamp; none: compare contents
    std::shared_ptr<VersionKeeper> keeper; // told of the version the save replaces
};

struct Outcome {
    enum class Kind {
        Written,  // the text is the note's file now
        Failed,   // nothing of the text reached the disk; error says why
        Conflict, // the file holds another program's version; the text went to `copy`
    };
    Kind kind = Kind::Failed;
    Request request;
    QString error;
    // The file's time when it held a version the save may replace (same content, new time).
    std::optional<QDateTime> seenModified;
    // Written: the stamp of the file read back holding the text.
    NoteFiles::Stamp written;
    // Failed after a write whose read back differed: no version of the file may be trusted.
    bool forgetStamp = false;
    // Another program's version that was in the way got a conflict name of its own (Written:
    // the note holds the text, and that version is the copy).
    bool keptAside = false;
    // Conflict: the copy, its stamp when read back intact, the other version (none when it is
    // not readable) and the stamp of the file holding it.
    QString copy;
    std::optional<NoteFiles::Stamp> copyStamp;
    std::optional<QString> current;
    NoteFiles::Stamp disk;
    // Written: the file the store had seen was gone (another program deleted or renamed it),
    // and the save made it anew under the note's name.
    bool recreated = false;
};

[[nodiscard]] Outcome run(const Request &request);

// "file read back differs from what was just written", translated.
QString readBackDiffers();

} // namespace NoteSave
