// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PopupDialogs.h"

#include "desktop/x11/ActiveWindowWatcher.h"
#include "desktop/x11/WindowActivation.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// How long after its last dialog closed the popup counts a loss of the keyboard as the window
// manager's doing (a fallback to another window) rather than the user's.
constexpr qint64 kReturnGraceMs = 500;
// Never a fight with another application that insists on the keyboard.
constexpr int kMaxRetries = 3;

} // namespace

PopupDialogs::PopupDialogs(QWidget *popup)
    : QObject(popup)
    , m_popup(popup)
{
    qApp->installEventFilter(this);
    connect(new ActiveWindowWatcher(this), &ActiveWindowWatcher::changed, this,
            &PopupDialogs::activeWindowChanged);
}

void PopupDialogs::activeWindowChanged(quint32 window)
{
    // A window manager may hand the keyboard of a closed dialog to another application's window,
    // or to none at all (0), after the popup asked for it (xfwm4 does both; the second on a
    // loaded machine): the popup takes it back, a few times at most.
    if (!returningFocus() || m_retries >= kMaxRetries || !m_popup->isVisible())
        return;
    for (QWidget *ours : QApplication::topLevelWidgets())
        if (window != 0 && ours->isVisible() && ours->internalWinId() == window)
            return;
    ++m_retries;
    WindowActivation::activate(m_popup);
}

bool PopupDialogs::returningFocus() const
{
    return m_returned.isValid() && !m_returned.hasExpired(kReturnGraceMs);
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
    if (watched == m_popup && event->type() == QEvent::WindowActivate)
        updateLevel();
    if (watched == m_popup && event->type() == QEvent::Hide)
        m_returned.invalidate();
    return QObject::eventFilter(watched, event);
}

void PopupDialogs::dialogShown(QWidget *dialog)
{
    m_returned.invalidate();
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
    if (!m_popup->isVisible()) {
        updateLevel();
        return;
    }
    // The popup goes back on top only once it has the keyboard again: while it stays on the
    // normal level, the window manager hands the closed dialog's focus to it and not to
    // another application's window.
    // Focus goes back to the next dialog, or to the popup once the last one is gone.
    if (!bringToFront()) {
        m_returned.start();
        m_retries = 0;
        WindowActivation::activate(m_popup);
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
