#include "ui/Icons.h"

namespace {

QIcon themed(const QString &themeName, const QString &bundledName)
{
    return QIcon::fromTheme(themeName, Icons::bundled(bundledName));
}

} // namespace

namespace Icons {

QIcon bundled(const QString &name)
{
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

QIcon newNote()
{
    return themed(QStringLiteral("document-edit"), QStringLiteral("pencil-square"));
}

QIcon globe()
{
    return themed(QStringLiteral("preferences-desktop-locale"), QStringLiteral("globe"));
}

QIcon folder()
{
    return themed(QStringLiteral("folder-open"), QStringLiteral("folder"));
}

QIcon trash()
{
    return themed(QStringLiteral("user-trash"), QStringLiteral("trash"));
}

QIcon note()
{
    return themed(QStringLiteral("text-x-generic"), QStringLiteral("note"));
}

QIcon download()
{
    return themed(QStringLiteral("folder-download"), QStringLiteral("download"));
}

} // namespace Icons
