// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/MessageAlert.h"

#include "widgets/AlertLabels.h"

#include <QPushButton>
#include <QWidget>

MessageAlert::MessageAlert(QWidget *host)
    : QObject(host)
    , m_host(host)
{
}

MessageAlert::~MessageAlert()
{
    delete m_box;
}

void MessageAlert::present(const AlertText &text)
{
    if (!m_box) {
        // A child of the host: transient for its window, so it stacks above it and goes with it.
        // This constructor's window flags (a plain dialog) are the ones window managers stack
        // above the popup; open() makes it window-modal.
        m_box = new QMessageBox(text.icon, text.title, text.text, QMessageBox::NoButton, m_host);
        m_box->setTextFormat(Qt::PlainText);
        QPushButton *close = m_box->addButton(text.button, QMessageBox::RejectRole);
        m_box->setEscapeButton(close);
        m_box->setDefaultButton(close);
        connect(m_box, &QMessageBox::finished, this, &MessageAlert::finished);
    } else if (!m_box->buttons().isEmpty()) {
        m_box->buttons().constFirst()->setText(text.button);
    }
    m_box->setIcon(text.icon);
    m_box->setWindowTitle(text.title);
    m_box->setText(text.text);
    m_box->setInformativeText(text.detail);
    fitAlertLabels(*m_box);
    m_box->open();
}

void MessageAlert::putAway()
{
    if (!m_box)
        return;
    QMessageBox *box = m_box;
    m_box.clear();
    // Closing would report a dismissal: the owner's message stays.
    box->disconnect(this);
    box->close();
    box->deleteLater();
}

void MessageAlert::finished()
{
    if (!m_box)
        return;
    m_box->deleteLater();
    m_box.clear();
    emit dismissed();
}
