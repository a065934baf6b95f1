// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SearchField.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>

SearchField::SearchField(QWidget *parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &SearchField::textChangedOutsideComposition);
}

void SearchField::inputMethodEvent(QInputMethodEvent *event)
{
    m_composing = true;
    QLineEdit::inputMethodEvent(event);
    m_composing = false;
    m_preedit = event->preeditString();
    // The line edit shows the pre-edit at its cursor, which its commit has already moved.
    m_preeditAt = cursorPosition();
    publish();
}

void SearchField::clearSearch()
{
    if (!m_preedit.isEmpty()) {
        // The input method forgets the word; an event without pre-edit takes it off the field.
        QGuiApplication::inputMethod()->reset();
        QInputMethodEvent end;
        inputMethodEvent(&end);
    }
    clear();
}

void SearchField::textChangedOutsideComposition()
{
    if (m_composing)
        return;
    // Text set from outside (the new-note button clearing the search) ends any composition.
    m_preedit.clear();
    publish();
}

void SearchField::publish()
{
    QString query = text();
    if (!m_preedit.isEmpty())
        query.insert(qBound(0, m_preeditAt, int(query.size())), m_preedit);
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged(m_query);
}
