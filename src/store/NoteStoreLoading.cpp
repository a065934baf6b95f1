// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteStore.h"

#include "lang/Translate.h"

#include <QFile>

#include <utility>

NoteFolder::Quiet NoteStore::quietFor(Reload when) const
{
    const bool selectionValid = m_selectedID ? indexOf(*m_selectedID) >= 0 : m_notes.isEmpty();
    const bool ifChanged = when == Reload::IfChanged;
    // Always: the notes must also be what the last scan loaded (no edit re-sorted by a load
    // since). Every file as the store last saw it (a watch of the folder also wakes up for the
    // store's own saves): the notes stay as they are, in their order, and nobody is told.
    return {ifChanged ? !hasUnsavedText() : m_asScanned,
            ifChanged && !hasUnsavedText() && selectionValid};
}

void NoteStore::reload(Reload when)
{
    takeTyped();
    m_saver.settleAll(); // their outcomes first, so that nothing lands on a list loaded meanwhile
    const bool wasMissing = m_folder.missing();
    takeListing(m_folder.scan(held(), quietFor(when)), wasMissing);
}

void NoteStore::takeListing(NoteFolder::Listing listing, bool wasMissing)
{
    switch (listing.kind) {
    case NoteFolder::Listing::Kind::Unchanged:
        selectFirstIfNone();
        return;
    case NoteFolder::Listing::Kind::AsBefore:
    case NoteFolder::Listing::Kind::ScanInstead:
        return;
    case NoteFolder::Listing::Kind::OneMoved:
    case NoteFolder::Listing::Kind::Loaded:
        break;
    }
    // Unsaved text is replaced too; refreshFromDisk is the guarded way in.
    m_saver.dropAll();
    noteFolderPresence(wasMissing); // before the views hear of the notes, so they can tell why none
    if (listing.kind == NoteFolder::Listing::Kind::OneMoved)
        replaceOne(std::move(listing.notes.first()));
    else
        replaceLoaded(std::move(listing.notes));
    announceUnreadable();
    selectFirstIfNone();
}

void NoteStore::replaceLoaded(QList<Note> loaded)
{
    const Note *selected = m_selectedID ? note(*m_selectedID) : nullptr;
    const QString title = selected ? selected->title() : QString();
    if (keeper() && !m_movingAll)
        keeper()->replacedOutside(m_notes, loaded);
    replaceNotes(sortedAsLoaded(std::move(loaded)));
    m_asScanned = true;
    m_edited.clear();
    // The note the user was looking at went (deleted or renamed by another program): said
    // before the selection moves on, so that nobody wonders where it went. A move of the whole
    // folder changes every name, and its caller says what happened.
    if (selected && indexOf(*m_selectedID) < 0 && !m_movingAll)
        report(L(QStringLiteral("Ghi chú “%@” vừa bị xoá hoặc đổi tên ở nơi khác (dịch vụ đồng "
                                "bộ hoặc chương trình khác)."),
                 title));
}

void NoteStore::announceUnreadable()
{
    QList<QByteArray> paths;
    for (const QString &path : m_folder.unreadable())
        paths.append(QFile::encodeName(path));
    paths += m_folder.undecodable();
    if (m_message.reportUnreadable(paths))
        emit messageChanged();
}

void NoteStore::selectFirstIfNone()
{
    if (m_selectedID ? indexOf(*m_selectedID) >= 0 : m_notes.isEmpty())
        return;
    assignSelection(m_notes.isEmpty() ? std::nullopt
                                      : std::optional<QString>(m_notes.first().path));
}

void NoteStore::refreshFromDisk(Reload when)
{
    if (!hasUnsavedText())
        reload(when);
}

void NoteStore::refreshUnchangedFolder()
{
    if (hasUnsavedText())
        return;
    if (!m_folder.scanned())
        reload();
    else if (m_asScanned)
        selectFirstIfNone();
    else
        // Edits and new notes since the scan are all on disk: put in the order a scan gives,
        // from what the store holds. Scans instead when the store cannot account for a note.
        refreshNames({}, Reload::Always);
}
