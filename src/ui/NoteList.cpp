// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/NoteList.h"

#include <QEvent>
#include <QPainter>

NoteList::NoteList(QWidget *parent)
    : QListView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(focusFrameWidth, focusFrameWidth, focusFrameWidth, focusFrameWidth);
}

bool NoteList::event(QEvent *event)
{
    const bool handled = QListView::event(event);
    // The scroll area paints its own frame on this event (the rows are the viewport's); the
    // focus frame goes on top, in the margin left around the viewport.
    if (event->type() == QEvent::Paint && hasFocus()) {
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Active, QPalette::Highlight), focusFrameWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        const qreal half = focusFrameWidth / 2.0;
        painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
    }
    return handled;
}

void NoteList::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    update(); // the frame, outside the viewport that the list repaints
}

void NoteList::focusOutEvent(QFocusEvent *event)
{
    QListView::focusOutEvent(event);
    update();
}
