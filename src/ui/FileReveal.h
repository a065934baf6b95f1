#pragma once

#include <QString>

// Shows a file in the desktop's file manager with the file selected.
namespace FileReveal {

// Asks the file manager over the session bus (org.freedesktop.FileManager1.ShowItems). Where no
// file manager answers, opens the containing folder instead. Returns at once; the outcome is not
// reported (a file that has gone missing gives no message).
void reveal(const QString &path);

} // namespace FileReveal
