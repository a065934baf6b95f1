// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class MessageAlert;
class QMessageBox;
class QWidget;
class UpdateChecker;

// Attached to a view: starts the background checks whenever the view is shown, and while the
// checker holds a message presents it in an alert titled "Cập nhật" with one "OK" button.
// Dismissing the alert clears the message; a message cleared elsewhere closes the alert.
class UpdateAlert : public QObject {
    Q_OBJECT

public:
    UpdateAlert(QWidget *host, UpdateChecker &checker);

    // The alert on screen, or nullptr.
    QMessageBox *presented() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();

    QWidget *m_host;
    UpdateChecker &m_checker;
    MessageAlert *m_alert;
};
