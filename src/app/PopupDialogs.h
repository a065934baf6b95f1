// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Keeps every dialog of the app (alerts, the delete confirmation, About, the folder chooser) above
// the popup and focused. The popup stays on top of other applications' windows, and window
// managers (xfwm4, openbox) keep such a window above even its own transient dialogs; so while a
// dialog is on screen the popup drops to the normal level, each dialog is made transient for it,
// and the dialog is raised and activated. The popup goes back on top when the last dialog closes.
class PopupDialogs : public QObject {
    Q_OBJECT

public:
    // Watches the whole application for dialogs; popup is the window to keep them above.
    explicit PopupDialogs(QWidget *popup);

    // The visible dialogs, oldest first.
    QList<QWidget *> shown() const;

    // Puts the popup's level right for the dialogs on screen (call before it is shown).
    void updateLevel();
    // Raises and focuses the newest visible dialog; false when none is on screen.
    bool bringToFront();
    // The last dialog closed and the keyboard is on its way back to the popup: the app may look
    // inactive for a moment, which must not close the popup.
    bool returningFocus() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool isDialog(QObject *object);
    void dialogShown(QWidget *dialog);
    void dialogHidden(QWidget *dialog);
    void activeWindowChanged(quint32 window);

    QWidget *m_popup;
    QList<QPointer<QWidget>> m_shown;
    QElapsedTimer m_returned; // since the last dialog closed over the open popup
    int m_retries = 0;
};
