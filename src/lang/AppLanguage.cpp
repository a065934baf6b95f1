// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/AppLanguage.h"

#include "lang/Translate.h"

namespace AppLanguages {

// Maps each interface language to its raw string and back, and to the title shown for it. The raw
// string serves as settings value, menu item data and, for Vi and En, as the language code in
// Lang::reload.
QString rawValue(AppLanguage language)
{
    switch (language) {
    case AppLanguage::System:
        return QStringLiteral("system");
    case AppLanguage::Vi:
        return QStringLiteral("vi");
    case AppLanguage::En:
        return QStringLiteral("en");
    }
    return {};
}

std::optional<AppLanguage> fromRawValue(const QString &raw)
{
    // Searching through rawValue keeps both directions in step, but a language left out of
    // allCases would never be found.
    for (AppLanguage language : allCases) {
        if (rawValue(language) == raw)
            return language;
    }
    return std::nullopt;
}

QString title(AppLanguage language)
{
    switch (language) {
    case AppLanguage::System:
        return L(QStringLiteral("Theo hệ thống"));
    case AppLanguage::Vi:
        return QStringLiteral("Tiếng Việt");
    case AppLanguage::En:
        return QStringLiteral("English");
    }
    return {};
}

} // namespace AppLanguages
