#pragma once

#include <QString>

// Qt's own texts (standard buttons, the folder chooser) in the language the user picked in
// Quillon, as stored for the platform; they follow a change from the next start on.
namespace QtTranslations {

// The first language of the app's AppleLanguages setting, or "" when there is none.
QString storedLanguage();

// Installs qtbase_<language> on the application; false when there is nothing to load.
bool install(const QString &language);

} // namespace QtTranslations
