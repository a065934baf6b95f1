// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

class QWidget;

// What an alert says; every text is shown as plain text, never as markup.
struct AlertText {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QString detail; // the informative text under `text`; none when empty
    QString button; // the one button, which closes the alert
};

// One alert window over a host widget, for a message its owner holds until the user has read it.
// The alert is window-modal and transient for the host's window, opened without a local event
// loop. Closing it by its button or Escape emits `dismissed` (the owner clears the message);
// `putAway` takes it off screen without counting as read, as when the host hides or the message
// was cleared elsewhere.
class MessageAlert : public QObject {
    Q_OBJECT

public:
    explicit MessageAlert(QWidget *host);
    ~MessageAlert() override;

    // Opens the alert, or gives the one on screen the new texts.
    void present(const AlertText &text);
    void putAway();
    // The alert on screen, or nullptr.
    QMessageBox *box() const { return m_box; }

signals:
    void dismissed();

private:
    void finished();

    QWidget *m_host;
    QPointer<QMessageBox> m_box;
};
