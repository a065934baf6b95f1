// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Note.h"
#include "store/NoteFiles.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <optional>

// Keeps a notes folder's note index up to date once a start used it: written again a few
// seconds after the notes last changed (a burst of saves writes it once), one write at a time on
// a thread of its own, and at once at quit; never while it is known to be up to date.
class NoteIndexKeeper {
public:
    // What the index is written from: the folder, its notes (their disk texts) and the version
    // of each note file the folder knows. None: nothing to write now (the folder is missing).
    struct Contents {
        QString folder;
        QList<Note> notes;
        QHash<QString, NoteFiles::Stamp> stamps;
    };
    using Source = std::function<std::optional<Contents>()>;

    explicit NoteIndexKeeper(Source source);
    NoteIndexKeeper(const NoteIndexKeeper &) = delete;
    NoteIndexKeeper &operator=(const NoteIndexKeeper &) = delete;

    // From now on the index is kept.
    void keep() { m_keeps = true; }
    bool keeps() const { return m_keeps; }
    // The notes on disk may differ from the index last written.
    void changed();
    // The index on disk is the notes as they are.
    void upToDate();
    // Writes it now when it may be out of date, after any write under way.
    void saveNow();

private:
    void saveSoon();

    Source m_source;
    bool m_keeps = false;
    bool m_dirty = false;
    QTimer m_timer;
    QThreadPool m_writer;
};
