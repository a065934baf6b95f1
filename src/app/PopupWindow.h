#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QWidget>

// The notes popup: a frameless tool window (never in the taskbar). It is a normal top-level and
// not a Qt::Popup, which would grab the keyboard (hiding the global hot key from us) and break
// input methods. It closes on Escape and when another application becomes active, but not while
// one of its own dialogs is in front.
class PopupWindow : public QWidget {
    Q_OBJECT

public:
    explicit PopupWindow(QWidget *parent = nullptr);

    // Replaces the content (owned by the popup from then on).
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // Shows, raises and focuses the popup under anchor (or near cursor when anchor is empty).
    void open(QRect anchor, QPoint cursor);

    // Whether the popup just closed because another application became active: a click on the
    // tray, which activates the panel first, must not reopen it at once.
    bool justClosedByDeactivation() const;

signals:
    // After every close, whatever its cause.
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applicationStateChanged(Qt::ApplicationState state);
    void closeIfAnotherAppIsActive();

    QWidget *m_content = nullptr;
    QElapsedTimer m_deactivationClose;
};
