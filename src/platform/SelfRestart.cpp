// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SelfRestart.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

// Limits and carries out the replacement of the running process by a fresh start of the same
// program. The text nextBudget() returns is what exec() puts in the environment, where the next
// process finds it and can pass it back as the current value. When nextBudget() returns nothing,
// the caller must not go on to exec().
std::optional<QByteArray> SelfRestart::nextBudget(const QByteArray &current, qint64 nowSecs)
{
    const QList<QByteArray> parts = current.split(' ');
    bool countOk = false;
    bool firstOk = false;
    const int count = parts.size() == 2 ? parts[0].toInt(&countOk) : 0;
    const qint64 first = parts.size() == 2 ? parts[1].toLongLong(&firstOk) : 0;
    // A value from an earlier window, or one not written here, starts a new window.
    if (!countOk || !firstOk || count < 0 || nowSecs < first || nowSecs - first >= windowSecs)
        return QByteArray("1 ") + QByteArray::number(nowSecs);
    if (count >= maxRestarts)
        return std::nullopt;
    // The first time stays fixed while the count grows: "1 1000", "2 1000", "3 1000", then nothing
    // until 1600, when "1 1600" begins a new window.
    return QByteArray::number(count + 1) + ' ' + QByteArray::number(first);
}

QStringList SelfRestart::restartArguments(const QStringList &arguments)
{
    QStringList result = arguments;
    result.removeAll(QStringLiteral("--toggle"));
    if (!result.contains(QStringLiteral("--autostart")))
        result.append(QStringLiteral("--autostart"));
    return result;
}

void SelfRestart::exec(const QStringList &arguments, const QByteArray &budget)
{
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    std::vector<QByteArray> encoded;
    encoded.push_back(program);
    for (const QString &argument : arguments)
        encoded.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    // The pointers lead into the arrays held by encoded, which must stay alive and unchanged until
    // execv().
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    // execv() finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    qputenv(budgetVariable, budget);
    ::execv(program.constData(), argv.data());
    qCWarning(lcPlatform) << "Cannot start again:" << std::strerror(errno);
}
