// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/NoteFiles.h"
#include "store/NoteFolder.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// The notes a start answered from the note index, whose texts in memory are only the start the
// index keeps until their files are read. Reads them on a thread of its own, newest first, and
// hands them to the owner in batches on the owner's thread. Which notes are still unread is
// known on the owner's thread only.
class PendingBodies {
public:
    // One file read for a note that was unread: the version it was expected in, and what the
    // read found (another version when the file changed since it was listed).
    struct Body {
        QString path;
        NoteFiles::Stamp expected;
        NoteFiles::ReadResult read;
    };
    using Batch = std::vector<Body>;
    // Batches are given to `landed` through context's event loop, never after it is gone.
    PendingBodies(QObject *context, std::function<void(Batch)> landed);
    ~PendingBodies();
    PendingBodies(const PendingBodies &) = delete;
    PendingBodies &operator=(const PendingBodies &) = delete;

    // Starts reading the files of folder for these notes, newest first; earlier ones are
    // forgotten.
    void start(const QString &folder, std::vector<NoteFolder::Unread> unread);
    bool isEmpty() const { return m_pending.isEmpty(); }
    qsizetype count() const { return m_pending.size(); }
    bool isPending(const QString &path) const { return m_pending.contains(path); }
    // Takes body out of the pending notes when it is the one still awaited for its note.
    [[nodiscard]] bool take(const Body &body);
    // Reads the note at path now, on this thread (none when it is not pending).
    std::optional<Body> readNow(const QString &path) const;
    // Stops the reader and reads every note still pending here, on a few threads.
    Batch readAllNow();
    // Stops the reader and forgets every pending note.
    void clear();

    // How many notes the first batch holds (the newest: more than a list shows), and every
    // later one at most.
    static constexpr size_t firstBatch = 256;
    static constexpr size_t laterBatch = 4096;

private:
    void stop();

    QPointer<QObject> m_context;
    std::function<void(Batch)> m_landed;
    QString m_folder;
    // The notes of the last start, as the scan gave them (shared with the reader, read only),
    // and path -> the position there of each note still pending.
    std::shared_ptr<const std::vector<NoteFolder::Unread>> m_unread;
    QHash<QString, qsizetype> m_pending;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    std::thread m_thread;
};
