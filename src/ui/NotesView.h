// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/EditorPane.h"
#include "ui/SearchField.h"

#include <QWidget>

#include <memory>

class HistoryPanel;
class LanguageMenu;
class NoteHistory;
class MessageBanner;
class NoteListModel;
class NoteStore;
class QVBoxLayout;
class QKeyEvent;
class QLabel;
class QListView;
class QToolButton;

// The whole notes interface, 620 × 440: the search field, the new-note button, the note list and
// the language menu on the left; the editor of the selected note on the right. It keeps no notes:
// it reads the store and turns each user action into one store call. The selection follows the
// store's selectedID both ways; searching never changes it. The store's message shows in a banner
// across the top that never takes the keyboard; the list and editor make room for it, and Escape
// closes it before the window around the view. A plain widget: the host decides the window
// around it.
class NotesView : public QWidget {
    Q_OBJECT

public:
    explicit NotesView(NoteStore &store, QWidget *parent = nullptr);

    // Places a widget (the update banner, the hot key offer) along the top edge, below those
    // placed before it: a row across the whole width, or aligned as asked. The view takes it over.
    void setTopBanner(QWidget *banner, Qt::Alignment alignment = {});
    void setRevealer(EditorPane::Revealer revealer);
    // Offers the history command (the pane's button, Ctrl+Shift+H) over this history.
    void setHistory(std::shared_ptr<NoteHistory> history);
    // The shown note's earlier versions and the folder's deleted notes, in place of the list
    // and beside the note's text; the keyboard goes to its list.
    void openHistory();
    // Back to the list; the keyboard goes into the note when refocus (else it stays put).
    void closeHistory(bool refocus = true);
    // The history panel while one is offered (shown or not), else null.
    HistoryPanel *historyPanel() const { return m_historyPanel; }
    // Keeps the view 620 × 440 (plus the update banner) where that fits in `available`, and
    // shrinks the list and editor to fit a smaller screen. The message banner takes its height
    // from the list and editor, so the view keeps its size while messages come and go.
    void fitInto(QSize available);

    // Where the keyboard goes when the window around the view opens, given the control that had
    // it at the close: back into the editor, cursor kept, when it was there and its note shows
    // in the list; else into the search field with its text selected, so that typing replaces
    // an old query. Never the list (whose type-ahead would move the selection) nor a button.
    void focusOnOpening(QWidget *lastFocus);
    // Whether the list shows the selected note's row (a search may hide it).
    bool listShowsSelection() const;

    SearchField *searchField() const { return m_search; }
    QToolButton *newNoteButton() const { return m_newNote; }
    QListView *list() const { return m_list; }
    NoteListModel *model() const { return m_model; }
    QLabel *emptyLabel() const { return m_empty; }
    // "Not saved" in the footer, shown while some note's last save failed.
    QLabel *unsavedLabel() const { return m_unsaved; }
    LanguageMenu *languageMenu() const { return m_languageMenu; }
    EditorPane *editorPane() const { return m_pane; }
    // The banner showing the store's message; hidden while there is none.
    MessageBanner *messageBanner() const { return m_banner; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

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
    void searchReturn();
    void focusSearch(Qt::FocusReason reason);
    bool typedAside(QObject *watched, QKeyEvent *key);
    void showMessageIfAny();
    void showSaveState();
    void layOutColumns();
    void restoreFromHistory(const QString &text);
    void bringBackFromHistory(const QString &text);

    NoteStore &m_store;
    NoteListModel *m_model;
    bool m_syncing = false; // the list's selection is being set from the store
    // The selected row changed place while the list was hidden: it is scrolled to on showing,
    // since scrolling lays out every row, which a hidden list has no need of.
    bool m_scrollWhenShown = false;
    // The room for the message banner, the list and the editor together.
    QSize m_room;

    QVBoxLayout *m_bannerSlot = nullptr;
    MessageBanner *m_banner = nullptr;
    QWidget *m_columns = nullptr;
    QWidget *m_listColumn = nullptr;
    HistoryPanel *m_historyPanel = nullptr;
    SearchField *m_search = nullptr;
    QToolButton *m_newNote = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_unsaved = nullptr;
    LanguageMenu *m_languageMenu = nullptr;
    EditorPane *m_pane = nullptr;
};
