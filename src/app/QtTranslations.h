// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Qt's own texts (standard buttons, the folder chooser, the context menus of text fields) in the
// language of Quillon's interface; they follow a change from the next start on.
namespace QtTranslations {

// The first language of the app's AppleLanguages setting, or "" when there is none.
QString storedLanguage();

// The language to load at start: the stored one, else the interface's (the system's language
// when the user chose "system").
QString startLanguage();

// Installs Qt's qtbase_<language> and the app's own qt_<language> (from the data folder, for
// languages Qt ships no translation of) on the application; false when neither exists.
bool install(const QString &language, const QString &dataFolder);

} // namespace QtTranslations
