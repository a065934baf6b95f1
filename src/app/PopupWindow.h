// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>

// The notes popup: a frameless tool window (never in the taskbar). It is a normal top-level and
// not a Qt::Popup, which would grab the keyboard (hiding the global hot key from us) and break
// input methods. It closes on Escape and when another application becomes active, but not while
// one of its own dialogs is in front.
class PopupDialogs;

class PopupWindow : public QWidget {
    Q_OBJECT

public:
    explicit PopupWindow(QWidget *parent = nullptr);

    // Where the keyboard goes at an opening, given the control that had it at the last close
    // (none at the first opening). The content decides: only it knows which of its controls
    // still make sense to type into.
    using FocusRule = std::function<void(QWidget *lastFocus)>;

    // Replaces the content (owned by the popup from then on) and its focus rule.
    void setContent(QWidget *content, FocusRule focusOnOpening);
    QWidget *content() const { return m_content; }

    // Shows, raises and focuses the popup under anchor, or against the panel when the anchor is
    // empty (the cursor only picks the screen then), made to fit that screen's free area.
    void open(QRect anchor, QPoint cursor);

    // The app's dialogs, kept above the popup.
    PopupDialogs *dialogs() const { return m_dialogs; }

    // Whether the popup just closed because another application became active: a click on the
    // tray, which activates the panel first, must not reopen it at once.
    bool justClosedByDeactivation() const;

signals:
    // Before the popup is placed: the free area of the screen it opens on, for content that
    // has to shrink to fit a small screen.
    void fitting(QRect available);
    // After every close, whatever its cause.
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applicationStateChanged(Qt::ApplicationState state);
    void closeIfAnotherAppIsActive();
    void giveFocus();

    QWidget *m_content = nullptr;
    FocusRule m_focusOnOpening;
    PopupDialogs *m_dialogs = nullptr;
    QElapsedTimer m_deactivationClose;
};
