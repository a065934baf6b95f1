// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/MenuText.h"

#include <QMenu>

namespace MenuText {

QString escaped(const QString &title, Drawer drawer)
{
    QString out = title;
    if (drawer == Drawer::Widgets)
        return out.replace(u'&', QStringLiteral("&&"));
    out.replace(u'_', QStringLiteral("__"));
    const qsizetype first = out.indexOf(u'&');
    if (first >= 0)
        out.insert(first, u'&');
    return out;
}

Drawer drawerOf(QMenu *menu)
{
    // QPlatformMenu is a QObject (its first and only base); its header is private, hence the
    // cast. Other platform menus (a desktop's own export) take Qt's mnemonic rules as they are.
    auto *platformMenu = reinterpret_cast<QObject *>(menu->platformMenu());
    if (platformMenu && qstrcmp(platformMenu->metaObject()->className(), "QDBusPlatformMenu") == 0)
        return Drawer::DBusMenu;
    return Drawer::Widgets;
}

} // namespace MenuText
