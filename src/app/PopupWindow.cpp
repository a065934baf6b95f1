#include "app/PopupWindow.h"

#include "app/PopupPlacement.h"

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
}

void PopupWindow::setContent(QWidget *content)
{
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    layout()->addWidget(content);
    layout()->activate();
}

void PopupWindow::open(QRect anchor, QPoint cursor)
{
    QScreen *screen = QGuiApplication::screenAt(anchor.isEmpty() ? cursor : anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    layout()->activate();
    const QSize size = sizeHint();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size);
    move(PopupPlacement::topLeft(size, anchor, cursor, available));
    show();
    raise();
    activateWindow();
    if (m_content)
        m_content->setFocus(Qt::PopupFocusReason);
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
    emit closed();
}

void PopupWindow::applicationStateChanged(Qt::ApplicationState state)
{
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
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    m_deactivationClose.start();
    hide();
}
