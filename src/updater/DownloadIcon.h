// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QIcon>

// The download symbol of the update views: a white arrow pointing down in a filled blue circle.
namespace DownloadIcon {

// The blue of the update views.
inline QColor blue()
{
    return QColor(0, 122, 255);
}

QIcon icon();

} // namespace DownloadIcon
