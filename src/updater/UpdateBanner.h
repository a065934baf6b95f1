// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class UpdateChecker;

// The compact banner that announces an available build: hidden and taking no space while there
// is none; otherwise an icon, the name and version of the new build above the running version,
// and a button that opens the download page. Release notes are not shown.
class UpdateBanner : public QWidget {
    Q_OBJECT

public:
    explicit UpdateBanner(UpdateChecker &checker, QWidget *parent = nullptr);

private:
    void refresh();

    UpdateChecker &m_checker;
    QLabel *m_title;
    QLabel *m_subtitle;
    QPushButton *m_download;
};
