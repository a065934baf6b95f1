// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteSettings.h"

#include "store/NoteStore.h"
#include "store/WelcomeText.h"

#include <QSettings>

namespace NoteSettings {

const QString folderKey = QStringLiteral("folder");
const QString welcomeShownKey = QStringLiteral("welcomeShown");

QString chosenFolder(const QSettings &settings)
{
    const QString stored = settings.value(folderKey).toString();
    return NoteStore::isSafeFolder(stored) ? NoteStore::standardFolder(stored)
                                           : NoteStore::defaultFolder();
}

void rememberFolder(QSettings &settings, const QString &folder)
{
    settings.setValue(folderKey, folder);
}

void welcomeOnFirstStart(QSettings &settings, NoteStore &store, bool hotKeyWorks)
{
    // Asked again at a later start when the folder is away now, so its notes can be looked at.
    if (settings.value(welcomeShownKey).toBool() || store.folderMissing())
        return;
    // A chosen folder is set only by an earlier run that moved the notes: not a new user, even
    // when that folder is empty now.
    if (store.notes().isEmpty() && !settings.contains(folderKey))
        store.create(welcomeText(hotKeyWorks)); // a failure is reported by the store itself
    settings.setValue(welcomeShownKey, true);
}

} // namespace NoteSettings
