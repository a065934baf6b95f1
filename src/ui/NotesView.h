// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/EditorPane.h"
#include "ui/SearchField.h"

#include <QWidget>

class LanguageMenu;
class MessageAlert;
class NoteListModel;
class NoteStore;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QListView;
class QMessageBox;
class QToolButton;

// The whole notes interface, 620 × 440: the search field, the new-note button, the note list and
// the language menu on the left; the editor of the selected note on the right. It keeps no notes:
// it reads the store and turns each user action into one store call. The selection follows the
// store's selectedID both ways; searching never changes it. A plain widget: the host decides the
// window around it.
class NotesView : public QWidget {
    Q_OBJECT

public:
    explicit NotesView(NoteStore &store, QWidget *parent = nullptr);

    // Places a widget (the update banner) along the top edge, centred. The view takes it over.
    void setTopBanner(QWidget *banner);
    void setRevealer(EditorPane::Revealer revealer);
    // Keeps the view 620 × 440 (plus the banner) where that fits in `available`, and shrinks the
    // list and editor to fit a smaller screen.
    void fitInto(QSize available);

    SearchField *searchField() const { return m_search; }
    QToolButton *newNoteButton() const { return m_newNote; }
    QListView *list() const { return m_list; }
    NoteListModel *model() const { return m_model; }
    QLabel *emptyLabel() const { return m_empty; }
    LanguageMenu *languageMenu() const { return m_languageMenu; }
    EditorPane *editorPane() const { return m_pane; }
    // The alert showing the store's message while it is open.
    QMessageBox *messageAlert() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildListColumn();
    void retranslate();
    void createNote();
    void updateEmptyState();
    // After the model's rows were rebuilt or changed: the store's selection and the empty text
    // again.
    void listRebuilt();
    void selectionFromStore();
    void selectionFromList();
    void moveSelection(int delta);
    bool editorKey(QKeyEvent *key);
    void showMessageIfAny();

    NoteStore &m_store;
    NoteListModel *m_model;
    bool m_syncing = false; // the list's selection is being set from the store
    MessageAlert *m_alert;

    QHBoxLayout *m_bannerSlot = nullptr;
    QWidget *m_columns = nullptr;
    SearchField *m_search = nullptr;
    QToolButton *m_newNote = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
    LanguageMenu *m_languageMenu = nullptr;
    EditorPane *m_pane = nullptr;
};
