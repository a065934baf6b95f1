// SPDX-License-Identifier: GPL-3.0-or-later
#include "ViewTools.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace ViewTools {
namespace {

// Sends key events to widgets and runs the event loop until a paint, a condition or an exposed
// window is seen. A caller reads the counter before the key and hands that number to
// waitForPaint(), so a paint during the key's own delivery is not missed. The three waits share
// this limit and return false once it has passed.
constexpr qint64 patienceMs = 10000;

} // namespace

// The watched widget is also the parent, so it deletes a counter that is still alive when it goes.
PaintCounter::PaintCounter(QWidget *widget)
    : QObject(widget)
{
    widget->installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint)
        ++m_count;
    // The base class returns false, so the paint still reaches the widget after being counted.
    return QObject::eventFilter(watched, event);
}

void press(QWidget *widget, int key, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent() delivers at once, so the event can live on the stack and its handlers have run
    // before the release is sent.
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &up);
}

void type(QWidget *widget, QChar c)
{
    // Qt's letter keys have the codes of the capitals: 'x' gives 0x58, Qt::Key_X, while the text
    // sent stays "x".
    const int key = c == u' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode());
    press(widget, key, QString(c));
}

bool waitForPaint(const PaintCounter &counter, int before)
{
    QElapsedTimer waited;
    waited.start();
    while (counter.count() <= before) {
        if (waited.hasExpired(patienceMs))
            return false;
        QApplication::processEvents(QEventLoop::AllEvents);
    }
    QApplication::processEvents(QEventLoop::AllEvents);
    return true;
}

bool sleepUntil(const std::function<bool()> &done)
{
    QElapsedTimer waited;
    waited.start();
    // Wakes the loop now and then, so that the deadline is seen when no event comes.
    QTimer wake;
    wake.start(100);
    while (!done()) {
        if (waited.hasExpired(patienceMs))
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

bool showExposed(QWidget *widget)
{
    widget->show();
    QElapsedTimer waited;
    waited.start();
    // The window handle is null until the native window exists, so it is tested first.
    while (!widget->windowHandle() || !widget->windowHandle()->isExposed()) {
        if (waited.hasExpired(patienceMs))
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QApplication::processEvents(QEventLoop::AllEvents);
    return true;
}

} // namespace ViewTools
