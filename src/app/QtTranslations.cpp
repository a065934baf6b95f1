// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QtTranslations.h"

#include "lang/Lang.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

namespace QtTranslations {
namespace {

// Chooses the language for Qt's own texts at start and installs up to two translators for it on
// the application object, which must exist first. The language comes from the setting that
// Lang::reload keeps.
bool installFile(const QString &name, const QString &folder)
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(name, folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace

QString storedLanguage()
{
    const QSettings settings(QStringLiteral("Quillon"), QStringLiteral("Quillon"));
    const QStringList languages = settings.value(Lang::appleLanguagesKey).toStringList();
    return languages.isEmpty() ? QString() : languages.constFirst();
}

QString startLanguage()
{
    // Lang removes the setting while the choice is to follow the system, so an empty result here
    // means Lang must work out the code.
    const QString stored = storedLanguage();
    return stored.isEmpty() ? Lang::shared().code() : stored;
}

bool install(const QString &language, const QString &dataFolder)
{
    if (language.isEmpty())
        return false;
    // Both files are tried before the results are combined, so finding Qt's file does not skip the
    // app's own.
    const bool qt = installFile(QStringLiteral("qtbase_") + language,
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    const bool own =
        installFile(QStringLiteral("qt_") + language, dataFolder + QStringLiteral("/translations"));
    return qt || own;
}

} // namespace QtTranslations
