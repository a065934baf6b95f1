// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteIndexKeeper.h"

#include "store/Log.h"
#include "store/NoteIndexCache.h"

#include <utility>

namespace {

// After the last change, so that a burst of saves writes the index once.
constexpr int saveDelayMs = 3000;

void write(const NoteIndexKeeper::Contents &contents)
{
    QString error;
    // A failure is only logged. Both callers clear m_dirty first, so the next try waits for
    // another changed().
    if (!NoteIndexCache::save(
            contents.folder,
            NoteIndexCache::entriesOf(contents.folder, contents.notes, contents.stamps), &error))
        qCWarning(lcStore) << "cannot write the note index:" << error;
}

} // namespace

NoteIndexKeeper::NoteIndexKeeper(Source source)
    : m_source(std::move(source))
{
    m_writer.setMaxThreadCount(1); // one save at a time, in order
    m_timer.setSingleShot(true);
    m_timer.setInterval(saveDelayMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { saveSoon(); });
}

void NoteIndexKeeper::changed()
{
    if (!m_keeps)
        return;
    m_dirty = true;
    // Starting a running timer begins the delay again: changes at 0 s and 2 s give one write at 5
    // s.
    m_timer.start();
}

void NoteIndexKeeper::upToDate()
{
    m_dirty = false;
    m_timer.stop();
}

void NoteIndexKeeper::saveSoon()
{
    if (!m_keeps || !m_dirty)
        return;
    // Called here rather than in the worker, which gets only the finished snapshot. With none,
    // m_dirty stays set, so a later changed() or saveNow() can still write.
    std::optional<Contents> contents = m_source();
    if (!contents)
        return;
    m_dirty = false;
    m_writer.start([contents = std::move(*contents)] { write(contents); });
}

void NoteIndexKeeper::saveNow()
{
    if (!m_keeps || !m_dirty)
        return;
    m_timer.stop();
    // A queued write holds an older snapshot; ending after the write below, it would put the older
    // index back.
    m_writer.waitForDone();
    std::optional<Contents> contents = m_source();
    if (!contents)
        return;
    m_dirty = false;
    write(*contents);
}
