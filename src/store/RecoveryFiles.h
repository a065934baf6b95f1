// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Where text that could not be saved is kept, and the marks that the next start has yet to tell
// the user about it. Files only: the store decides what to keep and what to say.
namespace RecoveryFiles {

// $XDG_STATE_HOME/quillon/recovered (~/.local/state/… when unset), then the data folder's
// Quillon/recovered when that cannot be used.
QStringList folders();

// Writes text to a file named after the note in the first folder that takes it, with the note's
// permissions (0600 when there is no note file), and marks it as not yet announced. The text
// goes in place of `replacing`, an earlier recovery file of the same note, while that is there;
// otherwise to a new file, never over an existing one. The file written goes to file; false
// when no folder took the text, and error says why the last one did not.
[[nodiscard]] bool keep(const QString &notePath, const QString &text, const QString &replacing,
                        QString *file, QString *error);

// Removes a recovery file whose text is safe elsewhere now, and its mark.
void discard(const QString &file);

// The folders holding recovery files not yet announced; the marks are removed.
[[nodiscard]] QStringList takeUnannounced();

} // namespace RecoveryFiles
