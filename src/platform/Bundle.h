// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariantMap>

// The application's read-only data folder, share/quillon/ beside the bin/ folder of the program
// (the same in the build tree and the install tree), and the settings in its info.json.
namespace Bundle {

QString dataFolder();

// info.json as a map; an absent or malformed file gives an empty map.
QVariantMap info();
QVariantMap readInfo(const QString &path);

// <dataFolder>/<localization>.lproj/<name>.<type>, or an empty text when there is no such file.
QString resourcePath(const QString &name, const QString &type, const QString &localization,
                     const QString &folder = dataFolder());

} // namespace Bundle
