// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PendingBodies.h"

#include "store/FolderScan.h"
#include "store/OnThreads.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace {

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
    stop();
}

void PendingBodies::start(const QString &folder, std::vector<NoteFolder::Unread> unread)
{
    clear();
    m_folder = folder;
    std::stable_sort(unread.begin(), unread.end(),
                     [](const NoteFolder::Unread &a, const NoteFolder::Unread &b) {
        return a.stamp.modifiedNs > b.stamp.modifiedNs;
    });
    m_pending.reserve(qsizetype(unread.size()));
    for (const NoteFolder::Unread &note : unread)
        m_pending.insert(note.path, note);
    if (unread.empty())
        return;
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    m_thread = std::thread([folder, unread = std::move(unread), cancelled = m_cancelled,
                            context = m_context.data(), landed = m_landed] {
        const FolderScan::Folder listed(folder);
        for (size_t done = 0; done < unread.size() && !*cancelled;) {
            const size_t size = std::min(unread.size() - done, done == 0 ? firstBatch : laterBatch);
            std::vector<const NoteFolder::Unread *> notes;
            notes.reserve(size);
            for (size_t i = done; i < done + size; ++i)
                notes.push_back(&unread[i]);
            done += size;
            Batch batch = readAll(listed, notes);
            if (*cancelled)
                return;
            QMetaObject::invokeMethod(
                context, [landed, batch = std::move(batch)]() mutable { landed(std::move(batch)); },
                Qt::QueuedConnection);
        }
    });
}

bool PendingBodies::take(const Body &body)
{
    const auto found = m_pending.constFind(body.path);
    if (found == m_pending.cend() || !found->stamp.sameVersion(body.expected))
        return false;
    m_pending.erase(found);
    return true;
}

std::optional<PendingBodies::Body> PendingBodies::readNow(const QString &path) const
{
    const auto found = m_pending.constFind(path);
    if (found == m_pending.cend())
        return std::nullopt;
    return Body{path, found->stamp, FolderScan::Folder(m_folder).read(found->name)};
}

PendingBodies::Batch PendingBodies::readAllNow()
{
    stop();
    std::vector<const NoteFolder::Unread *> notes;
    notes.reserve(size_t(m_pending.size()));
    for (const NoteFolder::Unread &note : std::as_const(m_pending))
        notes.push_back(&note);
    return readAll(FolderScan::Folder(m_folder), notes);
}

void PendingBodies::clear()
{
    stop();
    m_pending.clear();
}

void PendingBodies::stop()
{
    if (m_cancelled)
        *m_cancelled = true;
    if (m_thread.joinable())
        m_thread.join();
    m_cancelled.reset();
}
