// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HotKeyBanner.h"

#include "app/HotKeyOffer.h"
#include "lang/Lang.h"
#include "lang/Translate.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The Taken and Command texts end with a colon because refresh() shows the command label right
// below them. Hidden has no text and falls through to the empty string.
QString rowText(const HotKeyOffer &offer)
{
    switch (offer.row()) {
    case HotKeyOffer::Row::Offer:
        return L(QStringLiteral("Ctrl+Alt+N chưa mở được Quillon trên máy này. Quillon có thể "
                                "thêm phím tắt này vào cài đặt bàn phím của hệ thống cho bạn."));
    case HotKeyOffer::Row::Added:
        return L(QStringLiteral("Đã thêm Ctrl+Alt+N vào cài đặt bàn phím: bấm ở bất kỳ đâu để mở "
                                "Quillon."));
    case HotKeyOffer::Row::Taken:
        // The holder's name goes in as an argument for %@, so it stays out of the text that is
        // translated.
        return L(QStringLiteral("Ctrl+Alt+N đang được dùng cho “%@”. Để mở Quillon bằng phím, hãy "
                                "gán một phím khác cho lệnh này trong cài đặt bàn phím của hệ "
                                "thống:"),
                 offer.holder());
    case HotKeyOffer::Row::Command:
        return L(QStringLiteral("Ở đây Quillon không tự đặt được phím tắt. Để mở Quillon bằng "
                                "Ctrl+Alt+N, hãy gán phím này cho lệnh sau trong cài đặt bàn phím "
                                "của hệ thống:"));
    case HotKeyOffer::Row::Failed:
        return L(QStringLiteral("Không đặt được phím tắt: %@"), offer.error());
    case HotKeyOffer::Row::Hidden:
        break;
    }
    return {};
}

// The button starts without a parent or a caption: the layouts in the constructor give it the
// banner as parent, and refresh() sets its text in the current language.
QPushButton *makeButton(const QString &name)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    return button;
}

} // namespace

// Creates every widget once and leaves texts and visibility to refresh(). A click changes nothing
// here directly: it goes to the offer, whose changed signal leads back to refresh(). The offer is
// kept by reference and read on each refresh, so it must outlive the banner.
HotKeyBanner::HotKeyBanner(HotKeyOffer &offer, QWidget *parent)
    : QFrame(parent)
    , m_offer(offer)
    , m_text(new QLabel)
    , m_command(new QLabel)
    , m_add(makeButton(QStringLiteral("hotKeyBannerAdd")))
    , m_undo(makeButton(QStringLiteral("hotKeyBannerUndo")))
    , m_no(makeButton(QStringLiteral("hotKeyBannerNo")))
    , m_close(new QToolButton)
{
    setObjectName(QStringLiteral("hotKeyBanner"));
    // The selector uses the object name set just above, so the background and border apply to the
    // frame alone and are not inherited by the labels and buttons inside it.
    setStyleSheet(QStringLiteral("#hotKeyBanner { background: rgba(40, 120, 220, 0.10);"
                                 " border-bottom: 1px solid rgba(40, 120, 220, 0.35); }"));

    // The holder's name and the error come from elsewhere: never markup.
    m_text->setObjectName(QStringLiteral("hotKeyBannerText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_command->setObjectName(QStringLiteral("hotKeyBannerCommand"));
    m_command->setTextFormat(Qt::PlainText);
    m_command->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Lets the user select the command and copy it into the system's keyboard settings. This call
    // also gives the label a click focus policy, which the loop further down takes away again.
    m_command->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_close->setObjectName(QStringLiteral("hotKeyBannerClose"));
    m_close->setAutoRaise(true);
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));

    connect(m_add, &QPushButton::clicked, &m_offer, &HotKeyOffer::add);
    connect(m_undo, &QPushButton::clicked, &m_offer, &HotKeyOffer::undo);
    // Declining and closing are the same to the offer: both buttons call dismiss().
    connect(m_no, &QPushButton::clicked, &m_offer, &HotKeyOffer::dismiss);
    connect(m_close, &QToolButton::clicked, &m_offer, &HotKeyOffer::dismiss);

    auto *buttons = new QHBoxLayout;
    // The stretch pushes the buttons to the right. Hidden ones take no space, so Undo alone sits
    // at the same edge as the No and Add pair.
    buttons->addStretch(1);
    buttons->addWidget(m_no);
    buttons->addWidget(m_undo);
    buttons->addWidget(m_add);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(m_text);
    texts->addWidget(m_command);
    texts->addLayout(buttons);

    // Giving this layout the banner as parent, then adding the others to it, makes the banner the
    // parent and owner of all the widgets created above.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 6, 8);
    row->addLayout(texts, 1);
    row->addWidget(m_close, 0, Qt::AlignTop);

    // The keyboard stays where the user types: clicks on the buttons or the command leave it
    // there, and Tab never stops here.
    setFocusPolicy(Qt::NoFocus);
    // Has to come after the layouts are in place, since findChildren() sees only widgets that
    // already have the banner as an ancestor, and after the text interaction flags, which would
    // set a focus policy again. A widget added later needs the same treatment.
    for (QWidget *child : findChildren<QWidget *>())
        child->setFocusPolicy(Qt::NoFocus);

    connect(&m_offer, &HotKeyOffer::changed, this, &HotKeyBanner::refresh);
    // The captions are stored in the widgets as finished strings, so a change of language has to
    // set them all again.
    connect(&Lang::shared(), &Lang::choiceChanged, this, &HotKeyBanner::refresh);
    refresh();
}

// Rebuilds the whole display from the offer's current row, without relying on what was shown
// before. It can therefore run at any time and serves the first display, a change of state and a
// change of language alike.
void HotKeyBanner::refresh()
{
    const HotKeyOffer::Row row = m_offer.row();
    // A hidden widget is left out of its parent's layout, so the banner then takes no space.
    setVisible(row != HotKeyOffer::Row::Hidden);
    m_text->setText(rowText(m_offer));
    m_command->setText(m_offer.command());
    // The command is set for every row but shown only under the two texts that ask the user to
    // assign a key by hand.
    m_command->setVisible(row == HotKeyOffer::Row::Taken || row == HotKeyOffer::Row::Command);
    m_add->setText(L(QStringLiteral("Đặt Ctrl+Alt+N")));
    // Add and No appear together for an offer, while Undo appears only once the shortcut was
    // added; the close button stays visible in every row that shows the banner.
    m_add->setVisible(row == HotKeyOffer::Row::Offer);
    m_no->setText(L(QStringLiteral("Không, cảm ơn")));
    m_no->setVisible(row == HotKeyOffer::Row::Offer);
    m_undo->setText(L(QStringLiteral("Hoàn tác")));
    m_undo->setVisible(row == HotKeyOffer::Row::Added);
    m_close->setToolTip(L(QStringLiteral("Đóng")));
    m_close->setAccessibleName(L(QStringLiteral("Đóng")));
}
