// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteStore.h"

// Lets keystrokes reach the store without copying the text: typed() keeps a pointer to the
// editor's text, takeTyped() copies it into the note when needed, and row() reads only its head.
// The TypedText must therefore live until it is taken.
void NoteStore::typed(const QString &path, const TypedText &typing)
{
    if (m_typed && m_typed->path != path)
        takeTyped();
    readBody(path); // the editor shows it whole already (note() read it): only a hash look-up
    const int i = indexOf(path);
    if (i < 0)
        return;
    m_left.typedIn(path);
    m_typed = Typed{path, &typing};
    changedByTyping(i);
}

void NoteStore::takeTyped() const
{
    if (!m_typed)
        return;
    // Emptied first, so a second call finds nothing to take.
    const Typed typed = *std::exchange(m_typed, std::nullopt);
    const int i = indexOf(typed.path);
    if (i >= 0)
        m_notes[i].text = typed.typing->text();
}

NoteStore::Row NoteStore::row(int i) const
{
    const Note &note = m_notes.at(i);
    if (m_typed && m_typed->path == note.path) {
        const Note head(note.path, m_typed->typing->head(), note.modified);
        return {note.path, head.title(), head.preview(), note.modified};
    }
    return {note.path, note.title(), note.preview(), note.modified};
}
