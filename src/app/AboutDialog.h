// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QLabel;

// The small about window: icon, name, version and build.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);

    // The "version … (build …)" line as shown.
    QString versionLine() const;

private:
    QLabel *m_version = nullptr;
};
