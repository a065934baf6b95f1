// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LoginItem.h"

#include "platform/ExecArgument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace LoginItem {

// The per-user autostart folder, which follows XDG_CONFIG_HOME when that is set.
QString autostartPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/quillon.desktop");
}

// The entry counts as enabled when the file exists and neither key below turns it off, so a
// desktop tool that disables it by editing the file is respected.
bool isEnabled()
{
    QFile file(autostartPath());
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    bool inEntryGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Any other group header ends the main group, so the same keys in an action's group
            // are ignored.
            inEntryGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inEntryGroup || equals < 0)
            continue;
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
    // The quoted argument is then a string value whose own backslashes are doubled; %
    // introduces field codes, so it is doubled too.
    const QString quoted = ExecArgument::quoted(argument);
    QString value;
    // Two layers of escaping, and the order matters: the argument is quoted first, then the result
    // is escaped as a string value. For a$b% the first step gives "a\$b%" and this loop "a\\$b%%".
    for (const QChar c : std::as_const(quoted)) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else if (c == u'%')
            value += QStringLiteral("%%");
        else
            value += c;
    }
    return value;
}

// The program path passes through execArgument(), so spaces and percent signs in it survive in the
// Exec line.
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

std::optional<QString> set(bool enabled)
{
    return set(enabled, QCoreApplication::applicationFilePath());
}

// Returns nothing on success and the reason otherwise. Turning off deletes the file, and doing so
// when there is none is a success.
std::optional<QString> set(bool enabled, const QString &program)
{
    const QString path = autostartPath();
    if (!enabled) {
        QFile file(path);
        // exists() follows links, so a link whose target is gone looks absent; the second test
        // lets it be removed too.
        if (!file.exists() && !QFileInfo(path).isSymLink())
            return std::nullopt;
        if (QFileInfo(path).isDir() || !file.remove())
            return file.errorString().isEmpty() ? QStringLiteral("Cannot remove %1").arg(path)
                                                : file.errorString();
        return std::nullopt;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("Cannot create the folder %1").arg(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the old entry only on commit(), so a
    // failure leaves the previous one as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(desktopEntry(program).toUtf8());
    // commit() also fails after an earlier write error, which is why the result of write() is not
    // tested.
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace LoginItem
