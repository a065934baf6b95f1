// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PopupWindow.h"

#include "app/Log.h"
#include "app/PopupDialogs.h"
#include "app/PopupPlacement.h"
#include "desktop/TaskbarHint.h"
#include "desktop/x11/WindowActivation.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Long enough to cover a tray click that first activated the panel, short enough that a real
// second click is never swallowed.
constexpr qint64 kDeactivationGraceMs = 400;

} // namespace

PopupWindow::PopupWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("QuillonPopup"));
    setWindowTitle(QStringLiteral("Quillon"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window is exactly its content: 620 × 440, taller while the update banner shows.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &PopupWindow::applicationStateChanged);
    m_dialogs = new PopupDialogs(this);
}

void PopupWindow::setContent(QWidget *content, FocusRule focusOnOpening)
{
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    m_focusOnOpening = std::move(focusOnOpening);
    layout()->addWidget(content);
    layout()->activate();
}

void PopupWindow::open(QRect anchor, QPoint cursor)
{
    QList<PopupPlacement::Screen> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << PopupPlacement::Screen{screen->geometry(), screen->availableGeometry()};
    const std::optional<PopupPlacement::Screen> screen =
        PopupPlacement::screenFor(screens, anchor, cursor);
    if (screen) {
        emit fitting(screen->available);
        layout()->activate();
        const QSize size = sizeHint().boundedTo(screen->available.size());
        move(PopupPlacement::topLeft(size, anchor, *screen, layoutDirection()));
    }
    m_dialogs->updateLevel();
    TaskbarHint::keepOff(this);
    show();
    qCDebug(lcApp) << "Popup opened";
    // Opening is always the user's doing (tray click, hot key, menu, `quillon --toggle`); it also
    // puts the popup in the window manager's focus history, where the keyboard returns to when a
    // dialog shown over it closes.
    WindowActivation::activate(this);
    // Closed with Escape, the popup can stay the window system's focus window for Qt (no other
    // of our windows took the focus), so giving it the focus again tells Qt nothing: it would
    // keep the popup inactive, with keys going to no focus widget and no caret or focus frame.
    if (QGuiApplication::focusWindow() == windowHandle() && QApplication::activeWindow() != this)
        QApplication::setActiveWindow(this);
    // A dialog still open from before keeps the keyboard and stays on top.
    if (!m_dialogs->bringToFront())
        giveFocus();
}

void PopupWindow::giveFocus()
{
    // A control that is gone, hidden or disabled since the close counts as none.
    QWidget *last = focusWidget();
    if (last && (last == m_content || !last->isVisibleTo(this) || !last->isEnabled()))
        last = nullptr;
    if (m_focusOnOpening)
        m_focusOnOpening(last);
}

bool PopupWindow::justClosedByDeactivation() const
{
    return m_deactivationClose.isValid() && !m_deactivationClose.hasExpired(kDeactivationGraceMs);
}

void PopupWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PopupWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    qCDebug(lcApp) << "Popup closed";
    emit closed();
}

void PopupWindow::applicationStateChanged(Qt::ApplicationState state)
{
    qCDebug(lcApp) << "Application state:" << state;
    if (state == Qt::ApplicationActive || !isVisible())
        return;
    // Focus moving between our own windows can pass through a brief inactive state; look again
    // once the window system has settled.
    QTimer::singleShot(50, this, &PopupWindow::closeIfAnotherAppIsActive);
}

void PopupWindow::closeIfAnotherAppIsActive()
{
    if (!isVisible() || QGuiApplication::applicationState() == Qt::ApplicationActive)
        return;
    // One of our own dialogs (message box, folder chooser) keeps the popup open.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
        m_dialogs->returningFocus())
        return;
    m_deactivationClose.start();
    hide();
}
