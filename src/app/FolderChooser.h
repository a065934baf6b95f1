// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

class QFileDialog;
class QWidget;

namespace FolderChooser {

// Gives the dialog its texts, in the interface language (the buttons too), its explanation and
// columns wide enough for their titles and values.
void prepare(QFileDialog &dialog, const QString &startFolder);

// Asks for the new notes folder (a directory chooser that can create folders), with the prompt
// and explanation of the move. Nothing when the user cancels.
std::optional<QString> run(QWidget *parent, const QString &startFolder);

// Where the chooser opens for that notes folder: the folder itself, or when it is missing (a
// drive not mounted, a folder deleted) the nearest folder above it that exists, rather than
// wherever the app happened to start.
QString startingPlace(const QString &notesFolder);

} // namespace FolderChooser
