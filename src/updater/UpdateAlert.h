#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

class QWidget;
class UpdateChecker;

// Attached to a view: starts the background checks whenever the view is shown, and while the
// checker holds a message presents it in an alert titled "Cập nhật" with one "OK" button.
// Dismissing the alert clears the message; a message cleared elsewhere closes the alert.
class UpdateAlert : public QObject {
    Q_OBJECT

public:
    explicit UpdateAlert(QWidget *host);
    UpdateAlert(QWidget *host, UpdateChecker &checker);
    ~UpdateAlert() override;

    // The alert on screen, or nullptr.
    QMessageBox *presented() const { return m_box; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    void dismissed();

    QWidget *m_host;
    UpdateChecker &m_checker;
    QPointer<QMessageBox> m_box;
};
