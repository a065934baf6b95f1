// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/NoteText.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>

class NoteStore;
class Note;
class QLabel;

class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;

// The right-hand side of the notes view: the selected note in an editor with its word count and
// the reveal and delete commands, or, with nothing selected, a placeholder offering a new note.
// Typing goes to store.typed, which takes the text over when it needs it; the editor is reloaded
// only when another note is selected or the note's text changed somewhere else.
class EditorPane : public QWidget {
    Q_OBJECT

public:
    // Shows a file in the file manager: given by the application (tests record the paths).
    using Revealer = std::function<void(const QString &path)>;

    explicit EditorPane(NoteStore &store, QWidget *parent = nullptr);
    ~EditorPane() override;

    QPlainTextEdit *editor() const { return m_editor; }
    QLabel *wordCountLabel() const { return m_wordCount; }
    QToolButton *revealButton() const { return m_reveal; }
    QToolButton *deleteButton() const { return m_delete; }
    QToolButton *historyButton() const { return m_history; }
    QPushButton *createButton() const { return m_create; }
    // Why no note can be made, in place of the button while the notes folder is away.
    QLabel *folderMissingLabel() const { return m_folderMissing; }

    // Whether the editor form (and not the placeholder) is showing.
    bool showsEditor() const;
    // The file location of the note in the editor, empty with the placeholder.
    const QString &shownID() const { return m_shownID; }
    // The delete confirmation while it is open.
    QMessageBox *deleteConfirmation() const { return m_confirmation; }

    void setRevealer(Revealer revealer) { m_revealer = std::move(revealer); }

    // Notes longer than this (in UTF-16 units) are shown read-only, only their beginning, with a
    // message saying why: past it, laying out the text freezes the window for seconds.
    static constexpr qsizetype defaultEditLimit = qsizetype{8} * 1024 * 1024;
    void setEditLimit(qsizetype characters);
    // Whether the note in the editor is too large to edit here.
    bool showsReadOnly() const { return m_readOnly; }
    QLabel *tooLargeLabel() const { return m_tooLarge; }

    // Closes the delete confirmation, if one is open, as if cancelled.
    void cancelConfirmation();
    // Asks whether to delete the shown note (the delete button, the Delete key on the list).
    void confirmDeletion();
    // Creates an empty note and puts the cursor in its editor.
    void createNote();

signals:
    // The note in the editor went from the store (deleted or renamed by another program) while
    // the keyboard was in the editor: the pane shows what is selected now, and the keyboard
    // belongs somewhere else than that note.
    void shownNoteGone();
    // The history command (its button; the view also binds Ctrl+Shift+H).
    void historyRequested();

private:
    QWidget *buildEditorForm();
    QWidget *buildPlaceholder();
    void retranslate();
    void refresh();
    void present(const Note *note);
    void showNote(const Note *note);
    void followOutsideChange(const QString &text);
    void presentReadOnly(const Note *note);
    void showTooLargeText();
    void editorTextChanged();
    void documentChanged(int position, int removed, int added);
    void storeNoteChanged(const QString &path);
    void showWordCount();
    const Note *selectedNote() const;

    NoteStore &m_store;
    Revealer m_revealer;
    QString m_shownID;
    qsizetype m_words = 0;
    bool m_loading = false;  // the editor's text is being set from the store
    bool m_updating = false; // the store is taking the editor's text
    qsizetype m_editLimit = defaultEditLimit;
    bool m_readOnly = false; // a note over the limit: shown, never edited
    QString m_readOnlyText;  // its text (shared with the store's, not copied)
    NoteText m_source;       // the shown note's text, as the editor's document changes it
    QPointer<QMessageBox> m_confirmation;

    QStackedLayout *m_stack = nullptr;
    QWidget *m_editorForm = nullptr;
    QWidget *m_placeholder = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QLabel *m_wordCount = nullptr;
    QLabel *m_tooLarge = nullptr;
    QToolButton *m_reveal = nullptr;
    QToolButton *m_delete = nullptr;
    QToolButton *m_history = nullptr;
    QPushButton *m_create = nullptr;
    QLabel *m_folderMissing = nullptr;
};
