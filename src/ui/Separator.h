// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>

namespace Separator {

// A one-pixel line in the palette's mid colour: QFrame::HLine or QFrame::VLine.
QFrame *make(QFrame::Shape shape, QWidget *parent);

} // namespace Separator
