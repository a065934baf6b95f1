// SPDX-License-Identifier: GPL-3.0-or-later
#include "updater/UpdateAlert.h"

#include "lang/Translate.h"
#include "updater/UpdateChecker.h"
#include "widgets/MessageAlert.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

UpdateAlert::UpdateAlert(QWidget *host, UpdateChecker &checker)
    : QObject(host)
    , m_host(host)
    , m_checker(checker)
    , m_alert(new MessageAlert(host))
{
    // Goes with this object, not with the host.
    m_alert->setParent(this);
    host->installEventFilter(this);
    connect(&m_checker, &UpdateChecker::messageChanged, this, &UpdateAlert::sync);
    connect(m_alert, &MessageAlert::dismissed, &m_checker, &UpdateChecker::clearMessage);
}

QMessageBox *UpdateAlert::presented() const
{
    return m_alert->box();
}

bool UpdateAlert::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host) {
        if (event->type() == QEvent::Show) {
            // Start after the view is on screen; start() itself ignores repeated calls.
            QTimer::singleShot(0, &m_checker, &UpdateChecker::start);
            QTimer::singleShot(0, this, &UpdateAlert::sync);
        } else if (event->type() == QEvent::Hide) {
            // Put away with the view, without counting as read; shown again with it.
            m_alert->putAway();
        }
    }
    return QObject::eventFilter(watched, event);
}

void UpdateAlert::sync()
{
    const auto &message = m_checker.message();
    // A check started from the menu shows its own report.
    if (!message || m_checker.callerReports()) {
        m_alert->putAway();
        return;
    }
    if (!m_host->isVisible())
        return;
    // The message is translated already.
    m_alert->present({.icon = QMessageBox::NoIcon,
                      .title = L(QStringLiteral("Cập nhật")),
                      .text = L(QStringLiteral("Cập nhật")),
                      .detail = *message,
                      .button = QStringLiteral("OK")});
}
