// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class NoteStore;
class QSettings;

// What is remembered about the notes between runs, in the settings the caller passes in. The
// store itself never reads or writes settings.
namespace NoteSettings {

// The key that remembers the chosen folder.
extern const QString folderKey;
// The key set once the first start has been dealt with (welcome note or not).
extern const QString welcomeShownKey;

// The folder to open: the remembered one when it is safe (standardised), else the default.
QString chosenFolder(const QSettings &settings);
// Remembers folder, as spelled, for the next start (after the notes were moved there).
void rememberFolder(QSettings &settings, const QString &folder);

// The welcome note on the very first start only (into an empty folder), remembered in the
// settings: a folder that is empty later, or a user who chose a folder earlier, gets none.
void welcomeOnFirstStart(QSettings &settings, NoteStore &store, bool hotKeyWorks = true);

} // namespace NoteSettings
