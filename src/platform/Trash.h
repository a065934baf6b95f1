// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The user's trash (freedesktop.org trash): a file moved there can be restored from the file
// manager. Nothing here ever deletes a file.
namespace Trash {

enum class Outcome {
    Moved,
    Failed,  // the system refused; error holds its errno
    NoTrash, // no trash folder could be used; the file stays (or is put back) where it was
};

// Moves the file at path into the trash.
Outcome moveToTrash(const QString &path, int *error);

// Whether path is an absolute path directly inside the "files" folder of a trash: the home
// trash (…/Trash/files) or a volume's (…/.Trash/<uid>/files, …/.Trash-<uid>/files).
bool isInsideTrash(const QString &path);

} // namespace Trash
