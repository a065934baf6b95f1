// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteStore.h"

#include "lang/Translate.h"
#include "store/BackgroundSearch.h"

#include <algorithm>
#include <utility>

// Holds the list of notes and keeps four things in step with it: the path index, the search index,
// the selection and the one message line. Changes to the list go through replaceNotes or
// insertAtTop, which take over text still held by the editor, update the search index, rebuild the
// positions and only then emit notesChanged. Selection changes end in assignSelection, and message
// changes emit only when StoreMessage returns true.
NoteStore::NoteStore(const QString &folder, QObject *parent)
    : NoteStore(folder, Load::Now, parent)
{
}

NoteStore::NoteStore(const QString &folder, Load load, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_saver(m_folder, *this)
{
    announceRecovered(); // before the load, whose news is less urgent
    if (load == Load::Now)
        reload();
}

NoteStore::~NoteStore() = default;

// The caller passes the state from before its scan. Missing going from false to true reports, true
// to false withdraws, and an unchanged state does nothing.
void NoteStore::noteFolderPresence(bool wasMissing)
{
    const bool missing = m_folder.missing();
    if (missing && !wasMissing) {
        // Once each time it goes missing, not at every refresh while it stays away.
        report(StoreMessage::While::FolderMissing,
               L(QStringLiteral("Không tìm thấy thư mục ghi chú “%@”. Có thể ổ đĩa chưa "
                                "được gắn hoặc dịch vụ đồng bộ chưa tạo thư mục. Hãy gắn "
                                "ổ hoặc chọn thư mục khác bằng “Đổi thư mục lưu ghi "
                                "chú…”."),
                 m_folder.path()));
    } else if (!missing && wasMissing) {
        withdraw(StoreMessage::While::FolderMissing); // back again
    }
}

void NoteStore::setSelectedID(const std::optional<QString> &id)
{
    // Runs before the new selection is assigned. Choosing the same empty note again keeps it.
    if (m_left.untouchedNew && id != m_left.untouchedNew)
        discardUntouchedNew(); // left empty for another note
    m_left.conflict.reset();
    assignSelection(id);
}

void NoteStore::clearMessage()
{
    m_message.clear();
    emit messageChanged();
}

void NoteStore::report(const QString &text)
{
    if (m_message.report(text))
        emit messageChanged();
}

void NoteStore::report(StoreMessage::While condition, const QString &text)
{
    if (m_message.report(condition, text))
        emit messageChanged();
}

void NoteStore::withdraw(StoreMessage::While condition)
{
    // A message saying it still holds would no longer be true.
    if (m_message.withdraw(condition))
        emit messageChanged();
}

void NoteStore::assignSelection(const std::optional<QString> &id)
{
    takeTyped(); // whoever follows the selection may let go of the typed text
    m_selectedID = id;
    emit selectedIDChanged();
}

int NoteStore::indexOf(const QString &path) const
{
    return m_index.value(path, -1);
}

const Note *NoteStore::note(const QString &path) const
{
    const int i = indexOf(path);
    takeTyped();
    return i < 0 ? nullptr : &m_notes.at(i);
}

void NoteStore::rebuildIndex()
{
    // Positions shift with a prepend or removal, so they are all computed anew.
    m_index.rebuild(m_notes.size(), [this](qsizetype i) { return m_notes.at(i).path; });
}

void NoteStore::replaceNotes(QList<Note> notes)
{
    takeTyped();
    m_asScanned = false;
    // Needs the old list and its index beside the new list, so it must come before both are
    // overwritten.
    m_search.replace(m_notes, m_index, notes);
    m_notes = std::move(notes);
    rebuildIndex();
    emit notesChanged();
}

void NoteStore::insertAtTop(const Note &note)
{
    takeTyped();
    m_asScanned = false;
    m_notes.prepend(note);
    // Marks the note as added since the list was last in load order.
    m_edited.insert(note.path);
    m_search.insertAtTop();
    rebuildIndex();
    emit notesChanged();
}
