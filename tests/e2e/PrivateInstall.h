// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A private copy of the built program, installed as bin/quillon beside share/quillon/info.json:
// an installed app built with the feed address and public key a test gives it.

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTest>

namespace PrivateInstall {

inline bool copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

inline bool writeJson(const QString &path, const QVariantMap &map)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson()) > 0;
}

// Installs `binary` (with the English strings of `dataFolder`) under a fresh folder of the test
// home; the program's path, or empty after a failed check.
inline QString install(const QString &name, const QString &binary, const QString &dataFolder,
                       const QString &feedURL, const QString &publicKey)
{
    const QString root = TestEnvironment::instance().makeFolder(name);
    const QString data = root + QStringLiteral("/share/quillon");
    const QString program = root + QStringLiteral("/bin/quillon");
    const QString strings = QStringLiteral("/en.lproj/Localizable.strings");
    [&] {
        QVERIFY(QDir().mkpath(root + QStringLiteral("/bin")));
        QVERIFY(QDir().mkpath(data + QStringLiteral("/en.lproj")));
        QVERIFY2(copyFile(binary, program), qPrintable(binary));
        QVERIFY(QFile::setPermissions(program, QFile::permissions(binary) | QFile::ExeOwner));
        if (QFileInfo::exists(dataFolder + strings))
            QVERIFY(copyFile(dataFolder + strings, data + strings));
        QVERIFY(writeJson(data + QStringLiteral("/info.json"),
                          {{QStringLiteral("CFBundleName"), QStringLiteral("Quillon")},
                           {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0")},
                           {QStringLiteral("CFBundleVersion"), QStringLiteral("1")},
                           {QStringLiteral("TovUpdateFeedURL"), feedURL},
                           {QStringLiteral("TovUpdatePublicKey"), publicKey}}));
        }();
    return QTest::currentTestFailed() ? QString() : program;
}

} // namespace PrivateInstall
