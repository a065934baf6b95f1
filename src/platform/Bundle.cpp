// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace Bundle {

// Locates the data folder relative to the running program and reads settings and localized files
// from it. A program in /opt/q/bin gets /opt/q/share/quillon, so the tree can be moved as a whole.
QString dataFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/quillon"));
}

QVariantMap readInfo(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // Malformed JSON gives a null document, which is not an object, so it ends in the empty map
    // just as a top-level array does.
    return document.isObject() ? document.object().toVariantMap() : QVariantMap{};
}

QVariantMap info()
{
    return readInfo(dataFolder() + QStringLiteral("/info.json"));
}

QString resourcePath(const QString &name, const QString &type, const QString &localization,
                     const QString &folder)
{
    const QString path = QStringLiteral("%1/%2.lproj/%3.%4").arg(folder, localization, name, type);
    return QFileInfo(path).isFile() ? path : QString();
}

} // namespace Bundle
