// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/BackgroundSearch.h"
#include "store/NoteStore.h"

#include <QMetaObject>

#include <utility>

void NoteStore::loadStartingFromIndex()
{
    if (!m_indexKeeper.keeps()) {
        m_indexKeeper.keep();
        const auto changed = [this] { m_indexKeeper.changed(); };
        connect(this, &NoteStore::notesChanged, this, changed);
        connect(this, &NoteStore::saveFinished, this, changed);
    }
    finishReading();
    takeTyped();
    m_saver.settleAll();
    const bool wasMissing = m_folder.missing();
    NoteFolder::Listing listing =
        m_folder.scan(held(), quietFor(Reload::Always), NoteFolder::Start::FromIndex);
    // Pending before the views hear of the notes, so that they can say the bodies are coming.
    m_bodies.start(m_folder.path(), std::move(listing.unread));
    if (reading())
        emit readingChanged();
    const bool asIndexed = listing.asIndexed;
    takeListing(std::move(listing), wasMissing);
    if (asIndexed) {
        m_indexKeeper.upToDate(); // every note is as the index has it
    }
}

void NoteStore::finishReading()
{
    if (reading())
        bodiesLanded(m_bodies.readAllNow());
}

void NoteStore::readBody(const QString &path)
{
    std::optional<PendingBodies::Body> body = m_bodies.readNow(path);
    if (!body)
        return;
    const bool wasReading = reading();
    QStringList changed;
    // Read for a caller that wants the note now; what others are told of it follows from the
    // event loop, never in the middle of that caller's work.
    if (takeBody(*body, changed)) {
        QMetaObject::invokeMethod(
            this, [this, wasReading, changed] { bodiesTaken(wasReading, changed); },
            Qt::QueuedConnection);
    }
}

void NoteStore::bodiesLanded(PendingBodies::Batch batch)
{
    const bool wasReading = reading();
    QStringList changed;
    bool taken = false;
    for (const PendingBodies::Body &body : batch)
        taken = takeBody(body, changed) || taken;
    if (taken)
        bodiesTaken(wasReading, changed);
}

void NoteStore::bodiesTaken(bool wasReading, const QStringList &changed)
{
    for (const QString &path : changed) {
        if (indexOf(path) >= 0)
            emit noteChanged(path);
    }
    if (wasReading && !reading()) {
        // Every key folded again from the whole texts, in the background.
        const quint64 before = m_search.generation();
        m_search.replace(m_notes, m_index, m_notes);
        textsKept(before);
        emit readingChanged();
    }
    // The last answer may lack notes whose match lies past the start that was known. A search
    // under way is answered first (searchAnswered searches again after it).
    if (!m_lastQuery.trimmed().isEmpty() && !(m_backgroundSearch && m_backgroundSearch->isBusy())) {
        m_repeatingSearch = true;
        search(m_lastQuery);
    }
}

bool NoteStore::takeBody(const PendingBodies::Body &body, QStringList &changed)
{
    if (!m_bodies.take(body))
        return false; // already read, or the notes were loaded again since
    const int i = indexOf(body.path);
    if (i < 0)
        return false;
    Note &note = m_notes[i];
    const quint64 before = m_search.generation();
    m_search.invalidate(i);
    textsKept(before);
    if (!body.read.text) {
        // Gone or unreadable since it was listed: the next scan reads it again and says so.
        m_folder.forget(body.path);
        m_asScanned = false;
        m_indexKeeper.changed();
        return true;
    }
    note.text = *body.read.text;
    note.diskText = note.text;
    if (body.read.stamp->sameVersion(body.expected))
        return true;
    // Changed since it was listed: taken as a load a moment later would have found it.
    m_folder.remember(body.path, *body.read.stamp);
    note.modified = body.read.stamp->modified;
    note.diskModified = note.modified;
    m_asScanned = false;
    m_indexKeeper.changed();
    changed.append(body.path);
    return true;
}

void NoteStore::textsKept(quint64 before)
{
    if (before != m_bodiesSince.second)
        m_bodiesSince.first = before; // something else changed the notes in between
    m_bodiesSince.second = m_search.generation();
}

std::optional<NoteIndexKeeper::Contents> NoteStore::indexContents() const
{
    if (m_folder.missing())
        return std::nullopt;
    takeTyped(); // the index is made of the disk texts, which the typed text leaves as they are
    return NoteIndexKeeper::Contents{m_folder.path(), m_notes, m_folder.stamps()};
}

void NoteStore::saveIndex()
{
    m_indexKeeper.saveNow();
}
