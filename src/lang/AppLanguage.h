// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>
#include <optional>

// The interface language the user chose: follow the system, Vietnamese or English.
enum class AppLanguage { System, Vi, En };

namespace AppLanguages {

// In the order every picker and menu lists them.
inline constexpr std::array<AppLanguage, 3> allCases{AppLanguage::System, AppLanguage::Vi,
                                                     AppLanguage::En};

QString rawValue(AppLanguage language);
// Matches the three raw values exactly; anything else gives no value.
[[nodiscard]] std::optional<AppLanguage> fromRawValue(const QString &raw);
// "Theo hệ thống" through L; the two language names are never translated.
QString title(AppLanguage language);

} // namespace AppLanguages
