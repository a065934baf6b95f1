// SPDX-License-Identifier: GPL-3.0-or-later
#include "updater/UpdateBanner.h"

#include "lang/Lang.h"
#include "lang/Translate.h"
#include "updater/DownloadIcon.h"
#include "updater/DownloadPage.h"
#include "updater/UpdateChecker.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds the banner's widgets once, without texts, and fills them from the checker whenever
// something changes. The constructor styles and lays out the parts, connects two checker signals
// and the language signal to `refresh`, and ends by calling it so that the first state is right.
// `refresh` reads the checker afresh each time and keeps no copy of what it finds. The button
// likewise hands over the checker itself, so the page address is looked up at the click.
QString rgba(const QColor &color, qreal alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(alpha);
}

} // namespace

// The checker is held by reference and must outlive the banner. The child widgets start without a
// parent and get one when their layout is installed or added.
UpdateBanner::UpdateBanner(UpdateChecker &checker, QWidget *parent)
    : QWidget(parent)
    , m_checker(checker)
    , m_title(new QLabel)
    , m_subtitle(new QLabel)
    , m_download(new QPushButton)
{
    const QColor blue = DownloadIcon::blue();

    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("updateBannerFrame"));
    // The selector names this one frame because QLabel derives from QFrame: a plain QFrame rule
    // would draw the border around the labels inside too.
    frame->setStyleSheet(QStringLiteral("#updateBannerFrame { background: %1; border: 1px solid %2;"
                                        " border-radius: 10px; }")
                             .arg(rgba(blue, 0.08), rgba(blue, 0.25)));

    auto *icon = new QLabel;
    icon->setPixmap(DownloadIcon::icon().pixmap(20, 20));

    // Version texts come from the feed: never read them as markup.
    m_title->setTextFormat(Qt::PlainText);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("updateBannerTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);

    m_subtitle->setObjectName(QStringLiteral("updateBannerSubtitle"));
    // QLabel draws its text in the WindowText colour, so putting the placeholder colour there dims
    // the line with a shade from the palette itself.
    QPalette dimmed = m_subtitle->palette();
    dimmed.setColor(QPalette::WindowText, dimmed.color(QPalette::PlaceholderText));
    m_subtitle->setPalette(dimmed);

    m_download->setObjectName(QStringLiteral("updateBannerDownload"));
    // `darker(120)` divides the colour's brightness value by 1.2, so 240 becomes 200 while the
    // button is held down.
    m_download->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white;"
                                             " border: none; border-radius: 6px;"
                                             " padding: 4px 12px; }"
                                             "QPushButton:pressed { background: %2; }")
                                  .arg(blue.name(), blue.darker(120).name()));
    connect(m_download, &QPushButton::clicked, this, [this] { DownloadPage::open(m_checker); });

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);

    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addLayout(texts);
    // Takes up the spare width, which keeps the texts beside the icon and pushes the button to the
    // far edge.
    row->addStretch(1);
    row->addWidget(m_download, 0, Qt::AlignVCenter);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->addWidget(frame);

    connect(&m_checker, &UpdateChecker::availableChanged, this, &UpdateBanner::refresh);
    connect(&m_checker, &UpdateChecker::messageChanged, this, &UpdateBanner::refresh);
    // The texts are translated when they are set, so a change of language has to set them again.
    connect(&Lang::shared(), &Lang::choiceChanged, this, &UpdateBanner::refresh);
    refresh();
}

void UpdateBanner::refresh()
{
    const auto &available = m_checker.available();
    // A hidden widget is left out of its parent's layout, so the banner then takes no space.
    setVisible(available.has_value());
    // The old texts stay in the hidden labels. They do no harm, as the next appearance replaces
    // them in the same call, before anything is painted.
    if (!available)
        return;
    m_title->setText(L(QStringLiteral("Đã có %@ %@"), m_checker.appName(), available->version));
    m_subtitle->setText(L(QStringLiteral("Bạn đang dùng bản %@."), m_checker.currentVersion()));
    m_download->setText(L(QStringLiteral("Tải bản mới")));
}
