// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariantMap>

// The version texts of the application, from the data folder's info.json.
namespace AppInfo {

// "CFBundleShortVersionString" when it is present and a string, otherwise "".
QString version();
QString version(const QVariantMap &info);

// "CFBundleVersion" under the same rule.
QString build();
QString build(const QVariantMap &info);

// "CFBundleName" under the same rule, "Quillon" when it is missing.
QString name(const QVariantMap &info);

} // namespace AppInfo
