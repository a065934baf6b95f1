// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/LoginItem.h"

#include "desktop/ExecArgument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace LoginItem {

QString autostartPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/quillon.desktop");
}

bool isEnabled()
{
    QFile file(autostartPath());
    // isFile() follows links, so a folder or a dangling link at this path counts as not enabled.
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    // Keys count only inside [Desktop Entry]: a Hidden=true under another group changes nothing.
    bool inEntryGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inEntryGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inEntryGroup || equals < 0)
            continue;
        // Trimming both sides lets "Hidden = true" match too; a commented "#Hidden=true" gives the
        // key "#Hidden" and matches nothing.
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
            return false;
        if (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false"))
            return false;
    }
    return true;
}

QString execArgument(const QString &argument)
{
    // Quoting comes first because a reader undoes the string escapes before the quotes: /opt/a$b
    // ends up as "/opt/a\\$b".
    return ExecArgument::desktopExecValue(ExecArgument::quoted(argument));
}

QString desktopEntry(const QString &program)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Quillon\n"
                          "Comment=Notes in the system tray\n"
                          "Exec=%1 --autostart\n"
                          "Icon=quillon\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(program));
}

bool set(bool enabled, QString *error)
{
    return set(enabled, QCoreApplication::applicationFilePath(), error);
}

// On failure the text goes to error without a null check, so callers must pass a valid pointer.
bool set(bool enabled, const QString &program, QString *error)
{
    const QString path = autostartPath();
    if (!enabled) {
        QFile file(path);
        // exists() is false for a dangling link, hence the second test: such a link is still
        // removed, while a missing entry counts as success.
        if (!file.exists() && !QFileInfo(path).isSymLink())
            return true;
        if (QFileInfo(path).isDir() || !file.remove()) {
            *error = file.errorString().isEmpty() ? QStringLiteral("Cannot remove %1").arg(path)
                                                  : file.errorString();
            return false;
        }
        return true;
    }
    // The autostart folder may not exist yet, and QSaveFile does not create it; mkpath() also
    // succeeds when it is already there.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("Cannot create the folder %1").arg(QFileInfo(path).absolutePath());
        return false;
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // The result needs no check here: QSaveFile remembers a write error and commit() then
        // fails, leaving any earlier entry untouched.
        file.write(desktopEntry(program).toUtf8());
        if (file.commit())
            return true;
    }
    *error = file.errorString();
    return false;
}

} // namespace LoginItem
