// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PendingBodies.h"

#include "store/FolderScan.h"
#include "store/OnThreads.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace {

// Reads the notes on several threads. The batch has its full size beforehand and each call writes
// only its own element, so no lock is needed and the results keep the order of notes.
PendingBodies::Batch readAll(const FolderScan::Folder &folder,
                             const std::vector<const NoteFolder::Unread *> &notes)
{
    PendingBodies::Batch batch(notes.size());
    onFileThreads(notes.size(), [&](size_t i) {
        const NoteFolder::Unread &note = *notes[i];
        batch[i] = {note.path, note.stamp, folder.read(note.name)};
    });
    return batch;
}

} // namespace

PendingBodies::PendingBodies(QObject *context, std::function<void(Batch)> landed)
    : m_context(context)
    , m_landed(std::move(landed))
{
}

PendingBodies::~PendingBodies()
{
    // A std::thread destroyed while joinable ends the program.
    stop();
}

void PendingBodies::start(const QString &folder, std::vector<NoteFolder::Unread> unread)
{
    clear();
    m_folder = folder;
    // Shared with the thread, so the pointers it sorts stay valid even after m_unread is reset.
    auto notes = std::make_shared<const std::vector<NoteFolder::Unread>>(std::move(unread));
    m_unread = notes;
    m_pending.reserve(qsizetype(notes->size()));
    for (size_t i = 0; i < notes->size(); ++i)
        m_pending.insert((*notes)[i].path, qsizetype(i));
    if (notes->empty())
        return;
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    // The thread works on captured copies and never touches the members, which stay with the
    // caller's thread.
    m_thread = std::thread(
        [folder, notes, cancelled = m_cancelled, context = m_context.data(), landed = m_landed] {
        std::vector<const NoteFolder::Unread *> newestFirst;
        newestFirst.reserve(notes->size());
        for (const NoteFolder::Unread &note : *notes)
            newestFirst.push_back(&note);
        // The newest notes land first; equal times keep the order they came in.
        std::stable_sort(newestFirst.begin(), newestFirst.end(), [](const auto *a, const auto *b) {
            return a->stamp.modifiedNs > b->stamp.modifiedNs;
        });
        const FolderScan::Folder listed(folder);
        for (size_t done = 0; done < newestFirst.size() && !*cancelled;) {
            const size_t size =
                std::min(newestFirst.size() - done, done == 0 ? firstBatch : laterBatch);
            const std::vector<const NoteFolder::Unread *> batchNotes(
                newestFirst.begin() + qsizetype(done),
                newestFirst.begin() + qsizetype(done + size));
            done += size;
            Batch batch = readAll(listed, batchNotes);
            // A batch read while stop() was called is dropped, not delivered.
            if (*cancelled)
                return;
            // Queued, so landed runs in the thread of context. A batch queued before a stop can
            // still arrive after it, which is why take() checks each body.
            QMetaObject::invokeMethod(
                context, [landed, batch = std::move(batch)]() mutable { landed(std::move(batch)); },
                Qt::QueuedConnection);
        }
    });
}

bool PendingBodies::take(const Body &body)
{
    const auto found = m_pending.constFind(body.path);
    // False for a body already taken, or one read for another version of the file than the one now
    // pending.
    if (found == m_pending.cend() || !(*m_unread)[size_t(*found)].stamp.sameVersion(body.expected))
        return false;
    m_pending.erase(found);
    return true;
}

std::optional<PendingBodies::Body> PendingBodies::readNow(const QString &path) const
{
    const auto found = m_pending.constFind(path);
    if (found == m_pending.cend())
        return std::nullopt;
    // The note stays pending after this read; only take() removes it, so the background thread may
    // deliver the same body too.
    const NoteFolder::Unread &note = (*m_unread)[size_t(*found)];
    return Body{path, note.stamp, FolderScan::Folder(m_folder).read(note.name)};
}

PendingBodies::Batch PendingBodies::readAllNow()
{
    // The thread is joined first, then whatever is still pending is read, including notes whose
    // batch is queued but not taken. They come in hash order, not newest first.
    stop();
    std::vector<const NoteFolder::Unread *> notes;
    notes.reserve(size_t(m_pending.size()));
    for (const qsizetype i : std::as_const(m_pending))
        notes.push_back(&(*m_unread)[size_t(i)]);
    return readAll(FolderScan::Folder(m_folder), notes);
}

void PendingBodies::clear()
{
    stop();
    m_pending.clear();
    m_unread.reset();
}

void PendingBodies::stop()
{
    // The flag is looked at between batches, so the join waits at most for the batch being read. A
    // repeated call finds no flag and no thread, and does nothing.
    if (m_cancelled)
        *m_cancelled = true;
    if (m_thread.joinable())
        m_thread.join();
    m_cancelled.reset();
}
