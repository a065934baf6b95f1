// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

// Shows a file or a folder in the desktop's file manager.
namespace FileReveal {

// Asks the file manager over the session bus (org.freedesktop.FileManager1.ShowItems). Where no
// file manager answers, opens the containing folder instead. Returns at once; the outcome is not
// reported (a file that has gone missing gives no message).
void reveal(const QString &path);

// Opens a folder: the file manager over the session bus first (ShowFolders), then the desktop's
// handler for folder URLs. Calls failed (later, on the main thread) when neither opens it.
void openFolder(const QString &folder, std::function<void()> failed);

} // namespace FileReveal
