// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace FolderChooser {

// Asks for the new notes folder (a directory chooser that can create folders), with the prompt
// and explanation of the move. Nothing when the user cancels.
std::optional<QString> run(QWidget *parent, const QString &startFolder);

} // namespace FolderChooser
