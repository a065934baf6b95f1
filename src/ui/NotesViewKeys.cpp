// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/NotesView.h"

#include "store/NoteStore.h"
#include "ui/NoteListModel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>

// The view's keys: arrows and Return in the search field, Delete in the list, Ctrl+Tab in the
// editor, Escape for the message banner, text typed where no text goes; and where the keyboard
// goes at an opening.

void NotesView::moveSelection(int delta)
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    const std::optional<QString> &id = m_store.selectedID();
    // -1 stands both for no selected note and for one whose row the search hides.
    const int current = id ? m_model->rowOf(*id) : -1;
    // Without a current row, Down enters at the top and Up at the bottom: with 5 rows, 0 or 4.
    // Otherwise the step is clamped, so Down on row 4 stays on 4 instead of wrapping round.
    const int next =
        current < 0 ? (delta > 0 ? 0 : rows - 1) : qBound(0, current + delta, rows - 1);
    // m_syncing stays false here, unlike in selectionFromStore(), so the selection change reaches
    // selectionFromList() and through it the store.
    if (next != current)
        m_list->selectionModel()->setCurrentIndex(m_model->index(next),
                                                  QItemSelectionModel::ClearAndSelect);
    // Done even when the row stays the same: the user may have scrolled it out of sight.
    m_list->scrollTo(m_model->index(next));
}

bool NotesView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == m_pane->editor())
        return editorKey(static_cast<QKeyEvent *>(event));
    if (event->type() == QEvent::KeyPress && typedAside(watched, static_cast<QKeyEvent *>(event)))
        return true;
    if (event->type() == QEvent::KeyPress && watched == m_list) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && !(key->modifiers() & ~Qt::KeypadModifier) &&
            !m_list->selectionModel()->selectedRows().isEmpty()) {
            m_pane->confirmDeletion();
            return true;
        }
        // Return on a row opens it: the keyboard goes into its text.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && listShowsSelection() &&
            m_pane->showsEditor()) {
            m_pane->editor()->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            return QWidget::eventFilter(watched, event);
        switch (key->key()) {
        case Qt::Key_Down:
            moveSelection(1);
            return true;
        case Qt::Key_Up:
            moveSelection(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            searchReturn();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NotesView::searchReturn()
{
    // The keyboard goes only into a note the person sees in the list: a selected note the search
    // hides gives way to the first row found, and with no row there is nowhere to go.
    if (!listShowsSelection()) {
        if (m_model->rowCount() == 0)
            return;
        m_list->selectionModel()->setCurrentIndex(m_model->index(0),
                                                  QItemSelectionModel::ClearAndSelect);
    }
    if (m_pane->showsEditor())
        m_pane->editor()->setFocus(Qt::OtherFocusReason);
}

bool NotesView::typedAside(QObject *watched, QKeyEvent *key)
{
    // Text typed while the list or a button has the keyboard would be lost (or move the list's
    // selection by type-ahead): it starts a search instead, replacing the old query as an
    // opening does. Space stays with the control, which it activates.
    if (watched == m_search || watched == m_pane->editor())
        return false;
    if (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace())
        return false;
    focusSearch(Qt::OtherFocusReason);
    QKeyEvent forwarded(key->type(), key->key(), key->modifiers(), text, key->isAutoRepeat(),
                        ushort(key->count()));
    QCoreApplication::sendEvent(m_search, &forwarded);
    return true;
}

void NotesView::focusOnOpening(QWidget *lastFocus)
{
    QPlainTextEdit *editor = m_pane->editor();
    if (lastFocus == editor && m_pane->showsEditor() && listShowsSelection()) {
        editor->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    focusSearch(Qt::ActiveWindowFocusReason);
}

void NotesView::focusSearch(Qt::FocusReason reason)
{
    closeHistory(false); // the field is in the list's column, which the history covers
    // Its text selected: typing replaces an old query, Backspace clears it.
    m_search->setFocus(reason);
    m_search->selectAll();
}

bool NotesView::listShowsSelection() const
{
    const std::optional<QString> &id = m_store.selectedID();
    return id && m_model->rowOf(*id) >= 0;
}

bool NotesView::editorKey(QKeyEvent *key)
{
    // Tab belongs to the text (notes may hold tabs); Ctrl+Tab and Ctrl+Shift+Tab leave it.
    if (!(key->modifiers() & Qt::ControlModifier))
        return false;
    // Qt usually reports Shift+Tab as Key_Backtab, but Key_Tab with Shift held counts as backward
    // too.
    const bool backward = key->key() == Qt::Key_Backtab ||
                          (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if (!backward && key->key() != Qt::Key_Tab)
        return false;
    // Follows the tab order set in the constructor, where the list comes before the editor and the
    // reveal button after it.
    focusNextPrevChild(!backward);
    return true;
}

void NotesView::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the message first, then (passed on, unhandled) the window around the view.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        m_store.message()) {
        m_store.clearMessage();
        return;
    }
    QWidget::keyPressEvent(event);
}
