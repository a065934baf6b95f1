// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AboutDialog.h"

#include "app/AppIcon.h"
#include "app/AppInfo.h"
#include "lang/Translate.h"
#include "platform/Bundle.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the whole window once from the bundle's info map, so its texts do not change after
// construction. The widgets are children of the dialog, which deletes them. Only the version label
// is kept in a member, because versionLine() reads the shown text back from it.
AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
{
    const QVariantMap info = Bundle::info();
    const QString name = AppInfo::name(info);
    setWindowTitle(L(QStringLiteral("Giới thiệu Quillon %@"), AppInfo::version(info)));
    setWindowIcon(AppIcon::icon());

    auto *icon = new QLabel(this);
    icon->setPixmap(AppIcon::icon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);

    auto *title = new QLabel(name, this);
    QFont font = title->font();
    // Scales the label's own font, so a 10 pt default becomes 14 pt.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);

    m_version = new QLabel(L(QStringLiteral("Phiên bản %@ (bản dựng %@)"), AppInfo::version(info),
                             AppInfo::build(info)),
                           this);
    m_version->setAlignment(Qt::AlignCenter);
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *buttons = new QDialogButtonBox(this);
    // The accept role makes the box emit accepted(), which closes the dialog through accept().
    buttons->addButton(L(QStringLiteral("Đóng")), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addWidget(m_version);
    layout->addWidget(buttons);
    // Keeps the dialog at its layout's size hint, so a longer translation widens it and the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString AboutDialog::versionLine() const
{
    return m_version->text();
}
