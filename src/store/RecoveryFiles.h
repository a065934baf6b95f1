// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Where text that could not be saved at quit is kept, and the mark that the next start has yet
// to tell the user about it. Files only: the store decides what to keep and what to say.
namespace RecoveryFiles {

// $XDG_STATE_HOME/quillon/recovered (~/.local/state/… when unset), then the data folder's
// Quillon/recovered when that cannot be used.
QStringList folders();

// Writes text to a new file named after the note in the first folder that takes it, and marks
// that folder as not yet announced. The folder used, or none when no folder took the text.
[[nodiscard]] std::optional<QString> keep(const QString &notePath, const QString &text);

// The folders marked as not yet announced; the marks are removed.
[[nodiscard]] QStringList takeUnannounced();

} // namespace RecoveryFiles
