// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppInfo.h"

#include "platform/Bundle.h"

namespace {

QString stringEntry(const QVariantMap &info, const QString &key)
{
    const QVariant value = info.value(key);
    // A missing key gives an invalid QVariant, which fails this test just as a value of another
    // type does. A number 12 therefore gives "", where toString() alone would give "12".
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

namespace AppInfo {

QString version()
{
    return version(Bundle::info());
}

QString version(const QVariantMap &info)
{
    return stringEntry(info, QStringLiteral("CFBundleShortVersionString"));
}

QString build()
{
    return build(Bundle::info());
}

QString build(const QVariantMap &info)
{
    return stringEntry(info, QStringLiteral("CFBundleVersion"));
}

QString name(const QVariantMap &info)
{
    const QString name = stringEntry(info, QStringLiteral("CFBundleName"));
    // An empty entry gets the fallback as well, so the result is never empty.
    return name.isEmpty() ? QStringLiteral("Quillon") : name;
}

} // namespace AppInfo
