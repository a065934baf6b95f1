#include "updater/UpdateAlert.h"

#include "lang/Translate.h"
#include "updater/UpdateChecker.h"

#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

UpdateAlert::UpdateAlert(QWidget *host)
    : UpdateAlert(host, UpdateChecker::shared())
{
}

UpdateAlert::UpdateAlert(QWidget *host, UpdateChecker &checker)
    : QObject(host)
    , m_host(host)
    , m_checker(checker)
{
    host->installEventFilter(this);
    connect(&m_checker, &UpdateChecker::messageChanged, this, &UpdateAlert::sync);
}

UpdateAlert::~UpdateAlert()
{
    delete m_box;
}

bool UpdateAlert::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host) {
        if (event->type() == QEvent::Show) {
            // Start after the view is on screen; start() itself ignores repeated calls.
            QTimer::singleShot(0, &m_checker, &UpdateChecker::start);
            QTimer::singleShot(0, this, &UpdateAlert::sync);
        } else if (event->type() == QEvent::Hide && m_box) {
            // Put away with the view, without counting as read; shown again with it.
            m_box->disconnect(this);
            m_box->deleteLater();
            m_box.clear();
        }
    }
    return QObject::eventFilter(watched, event);
}

void UpdateAlert::sync()
{
    const auto &message = m_checker.message();
    if (!message) {
        if (m_box) {
            m_box->disconnect(this);
            m_box->close();
            m_box->deleteLater();
            m_box.clear();
        }
        return;
    }
    if (!m_host->isVisible())
        return;
    if (!m_box) {
        m_box = new QMessageBox(m_host);
        m_box->setIcon(QMessageBox::NoIcon);
        m_box->setWindowModality(Qt::WindowModal);
        m_box->setTextFormat(Qt::PlainText);
        m_box->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
        connect(m_box, &QMessageBox::finished, this, &UpdateAlert::dismissed);
    }
    m_box->setWindowTitle(L(QStringLiteral("Cập nhật")));
    m_box->setText(L(QStringLiteral("Cập nhật")));
    // The message is translated already.
    m_box->setInformativeText(*message);
    for (QLabel *label : m_box->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    m_box->open();
}

void UpdateAlert::dismissed()
{
    if (m_box) {
        m_box->deleteLater();
        m_box.clear();
    }
    m_checker.clearMessage();
}
