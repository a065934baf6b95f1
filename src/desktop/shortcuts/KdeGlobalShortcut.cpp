// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/shortcuts/KdeGlobalShortcut.h"

#include "desktop/ExecArgument.h"
#include "desktop/Log.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString kService = QStringLiteral("org.kde.kglobalaccel");
const QString kPath = QStringLiteral("/kglobalaccel");
const QString kInterface = QStringLiteral("org.kde.KGlobalAccel");
// The action the service runs a desktop file's command for.
const QString kLaunchAction = QStringLiteral("_launch");

// setShortcut's flags: the action is there now, and the keys given win over saved ones.
constexpr uint kSetPresent = 2;
constexpr uint kNoAutoloading = 4;

// The service answers at once; a hung one must not hold up the caller for long.
constexpr int kTimeoutMs = 5000;

QDBusMessage call(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, kTimeoutMs);
}

bool failed(const QDBusMessage &reply, QString *error)
{
    if (reply.type() == QDBusMessage::ReplyMessage)
        return false;
    *error = reply.errorMessage().isEmpty() ? QStringLiteral("kglobalaccel did not answer")
                                            : reply.errorMessage();
    return true;
}

// A value of a desktop file's string key.
QString desktopString(QString value)
{
    return value.replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n"));
}

} // namespace

KdeGlobalShortcut::KdeGlobalShortcut(int key, QString component)
    : m_key(key)
    , m_component(std::move(component))
{
}

bool KdeGlobalShortcut::available() const
{
    // Started by the bus when not running yet.
    return call(QStringLiteral("allMainComponents"), {}).type() == QDBusMessage::ReplyMessage;
}

QString KdeGlobalShortcut::binding() const
{
    return QKeySequence(m_key).toString(QKeySequence::PortableText);
}

QString KdeGlobalShortcut::desktopFilePath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/applications/") + m_component;
}

QStringList KdeGlobalShortcut::actionId(const QString &friendlyName) const
{
    return {m_component, kLaunchAction, QStringLiteral("Quillon"), friendlyName};
}

std::optional<QList<KdeGlobalShortcut::Holder>> KdeGlobalShortcut::holdersOf(int key,
                                                                             QString *error)
{
    const QDBusMessage reply = call(QStringLiteral("getGlobalShortcutsByKey"), {key});
    if (failed(reply, error))
        return std::nullopt;
    // KGlobalShortcutInfo: action, its name, component, its name, context, its name, keys,
    // default keys.
    QList<Holder> found;
    const QDBusArgument argument = reply.arguments().value(0).value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString action, actionName, component, componentName, context, contextName;
        QList<int> keys, defaults;
        argument.beginStructure();
        argument >> action >> actionName >> component >> componentName >> context >> contextName >>
            keys >> defaults;
        argument.endStructure();
        const QString shown = actionName.isEmpty() ? action : actionName;
        found.append({component, componentName.isEmpty() || componentName == shown
                                     ? shown
                                     : QStringLiteral("%1 (%2)").arg(shown, componentName)});
    }
    argument.endArray();
    return found;
}

DesktopShortcut::Look KdeGlobalShortcut::look() const
{
    Look look;
    const std::optional<QList<Holder>> holders = holdersOf(m_key, &look.error);
    if (!holders)
        return look;
    look.status = Look::Status::Free;
    for (const Holder &holder : *holders) {
        if (holder.component != m_component) {
            look.status = Look::Status::Taken;
            look.holder = holder.name;
            return look;
        }
        // Ours runs the command only while its desktop file is there.
        if (QFileInfo::exists(desktopFilePath()))
            look.status = Look::Status::Ours;
    }
    return look;
}

bool KdeGlobalShortcut::add(const Entry &entry, QString *error)
{
    if (bool answer = false; !mayWrite(look(), &answer, error))
        return answer;

    // The desktop file first: the service runs its command from the first press on.
    const QString path = desktopFilePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("Cannot create the folder %1").arg(QFileInfo(path).absolutePath());
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    file.write(QStringLiteral("[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=%1\n"
                              "Exec=%2\n"
                              "NoDisplay=true\n"
                              "X-KDE-GlobalAccel-CommandShortcut=true\n")
                   .arg(desktopString(entry.name), ExecArgument::desktopExecValue(entry.command))
                   .toUtf8());
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }

    const QStringList id = actionId(entry.name);
    if (!failed(call(QStringLiteral("doRegister"), {id}), error)) {
        const QDBusMessage reply =
            call(QStringLiteral("setShortcut"),
                 {id, QVariant::fromValue(QList<int>{m_key}), kSetPresent | kNoAutoloading});
        if (!failed(reply, error)) {
            // The service gives back the keys it took: none when another action holds ours.
            if (qdbus_cast<QList<int>>(reply.arguments().value(0)) == QList<int>{m_key}) {
                qCInfo(lcDesktop).noquote()
                    << "Added the KDE global shortcut" << binding() << "running" << entry.command;
                return true;
            }
            *error = QStringLiteral("kglobalaccel did not take the key");
        }
    }
    // Whatever was written goes again; the reason stays the first failure's.
    QString ignored;
    (void)remove(&ignored);
    return false;
}

bool KdeGlobalShortcut::remove(QString *error)
{
    // The key is let go first, so that nothing runs a half-removed entry.
    const QStringList id = actionId();
    if (failed(call(QStringLiteral("setShortcut"),
                    {id, QVariant::fromValue(QList<int>{}), kNoAutoloading}),
               error) ||
        failed(call(QStringLiteral("unregister"), {m_component, kLaunchAction}), error))
        return false;
    QFile file(desktopFilePath());
    if (file.exists() && !file.remove()) {
        *error = file.errorString();
        return false;
    }
    qCInfo(lcDesktop).noquote() << "Removed the KDE global shortcut" << binding();
    return true;
}
