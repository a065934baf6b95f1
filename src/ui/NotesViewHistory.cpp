// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/NotesView.h"

#include "store/NoteStore.h"
#include "ui/HistoryPanel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>

void NotesView::setHistory(std::shared_ptr<NoteHistory> history)
{
    if (m_historyPanel || !history)
        return;
    m_historyPanel = new HistoryPanel(std::move(history), m_columns);
    m_historyPanel->setFixedWidth(m_listColumn->minimumWidth());
    m_historyPanel->hide();
    auto *columns = static_cast<QHBoxLayout *>(m_columns->layout());
    columns->insertWidget(columns->indexOf(m_listColumn) + 1, m_historyPanel);
    connect(m_historyPanel, &HistoryPanel::closeRequested, this, [this] { closeHistory(); });
    connect(m_historyPanel, &HistoryPanel::restoreVersion, this, &NotesView::restoreFromHistory);
    connect(m_historyPanel, &HistoryPanel::bringBack, this, &NotesView::bringBackFromHistory);

    m_pane->historyButton()->show();
    m_pane->historyButton()->installEventFilter(this); // typing there goes to the search field
    setTabOrder(m_pane->revealButton(), m_pane->historyButton());
    setTabOrder(m_pane->historyButton(), m_pane->deleteButton());
    connect(m_pane, &EditorPane::historyRequested, this, &NotesView::openHistory);
    // Another note shown meanwhile (a new one, a conflict copy): the list follows it.
    connect(&m_store, &NoteStore::selectedIDChanged, this, [this] {
        if (m_historyPanel->isVisible() && m_historyPanel->path() != m_pane->shownID())
            m_historyPanel->showFor(m_pane->showsEditor() ? m_pane->shownID() : QString(),
                                    m_store.folder());
    });
    auto *open = new QAction(this);
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    open->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(open, &QAction::triggered, this, &NotesView::openHistory);
    addAction(open);
}

void NotesView::openHistory()
{
    if (!m_historyPanel)
        return;
    m_store.takeTyped();
    m_historyPanel->showFor(m_pane->showsEditor() ? m_pane->shownID() : QString(),
                            m_store.folder());
    m_listColumn->hide();
    m_historyPanel->show();
    m_historyPanel->list()->setFocus(Qt::OtherFocusReason);
}

void NotesView::closeHistory(bool refocus)
{
    if (!m_historyPanel || m_historyPanel->isHidden())
        return;
    m_historyPanel->hide();
    m_listColumn->show();
    if (!refocus)
        return;
    if (m_pane->showsEditor())
        m_pane->editor()->setFocus(Qt::OtherFocusReason);
    else
        m_search->setFocus(Qt::OtherFocusReason);
}

void NotesView::restoreFromHistory(const QString &text)
{
    // Into the note the versions are of, even if another one is shown by now.
    const QString path = m_historyPanel->path();
    closeHistory();
    // As if typed: saved by the ordinary path, so the text it replaces becomes a version too.
    if (!path.isEmpty())
        m_store.update(path, text);
}

void NotesView::bringBackFromHistory(const QString &text)
{
    closeHistory(false);
    m_store.create(text); // a new note, listed at the top and selected
    if (m_pane->showsEditor())
        m_pane->editor()->setFocus(Qt::OtherFocusReason);
}
