#include "app/QtTranslations.h"

#include "lang/Lang.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

namespace QtTranslations {

QString storedLanguage()
{
    const QSettings settings(QStringLiteral("Quillon"), QStringLiteral("Quillon"));
    const QStringList languages = settings.value(Lang::appleLanguagesKey).toStringList();
    return languages.isEmpty() ? QString() : languages.constFirst();
}

bool install(const QString &language)
{
    if (language.isEmpty())
        return false;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_") + language,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace QtTranslations
