#include "app/PopupDialogs.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

PopupDialogs::PopupDialogs(QWidget *popup) : QObject(popup), m_popup(popup)
{
    qApp->installEventFilter(this);
}

QList<QWidget *> PopupDialogs::shown() const
{
    QList<QWidget *> dialogs;
    for (const QPointer<QWidget> &dialog : m_shown)
        if (dialog && dialog->isVisible())
            dialogs << dialog;
    return dialogs;
}

bool PopupDialogs::isDialog(QObject *object)
{
    if (!object->isWidgetType())
        return false;
    const auto *widget = static_cast<QWidget *>(object);
    return widget->isWindow() && widget->windowType() == Qt::Dialog;
}

bool PopupDialogs::eventFilter(QObject *watched, QEvent *event)
{
    // Show reaches a window before it is mapped: the level and the transient parent are in place
    // when the window manager first sees it.
    if (event->type() == QEvent::Show && watched != m_popup && isDialog(watched))
        dialogShown(static_cast<QWidget *>(watched));
    else if (event->type() == QEvent::Hide && isDialog(watched))
        dialogHidden(static_cast<QWidget *>(watched));
    // The popup activated while a dialog is up (its own activation once mapped, or a click on
    // it): the dialog is answered first, so it takes the keyboard back.
    else if (watched == m_popup && event->type() == QEvent::WindowActivate && !shown().isEmpty())
        QTimer::singleShot(0, this, &PopupDialogs::bringToFront);
    return QObject::eventFilter(watched, event);
}

void PopupDialogs::dialogShown(QWidget *dialog)
{
    if (!m_shown.contains(dialog))
        m_shown << dialog;
    QWindow *window = dialog->windowHandle();
    if (m_popup->isVisible() && window && !window->transientParent()) {
        m_popup->winId();
        window->setTransientParent(m_popup->windowHandle());
    }
    updateLevel();
    // Once mapped: a dialog that came up under a window the popup raised later goes on top.
    QTimer::singleShot(0, this, &PopupDialogs::bringToFront);
}

void PopupDialogs::dialogHidden(QWidget *dialog)
{
    m_shown.removeAll(dialog);
    m_shown.removeAll(nullptr);
    updateLevel();
    if (!m_popup->isVisible())
        return;
    // Focus goes back to the next dialog, or to the popup once the last one is gone.
    if (!bringToFront()) {
        m_popup->raise();
        m_popup->activateWindow();
    }
}

void PopupDialogs::updateLevel()
{
    m_popup->winId();
    QWindow *window = m_popup->windowHandle();
    if (!window)
        return;
    // Only the native level changes: QWidget::setWindowFlags would hide and show the popup,
    // which counts as closing it.
    const bool onTop = shown().isEmpty();
    Qt::WindowFlags flags = window->flags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) != onTop)
        window->setFlags(flags.setFlag(Qt::WindowStaysOnTopHint, onTop));
}

bool PopupDialogs::bringToFront()
{
    const QList<QWidget *> dialogs = shown();
    if (dialogs.isEmpty() || !m_popup->isVisible())
        return false;
    QWidget *dialog = dialogs.constLast();
    dialog->raise();
    dialog->activateWindow();
    return true;
}
