// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/shortcuts/GnomeCustomShortcut.h"

#include "desktop/Log.h"
#include "desktop/shortcuts/GVariantText.h"

#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace {

// This schema holds both the list of custom entries and the plugin's own keys, which is why it
// also appears in kBuiltInSchemas. It must stay defined above that list, which copies it during
// static initialisation.
const QString kMediaKeys = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString kCustomKey = QStringLiteral("custom-keybindings");
const QString kCustomSchema =
    QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding");

// Where GNOME keeps key bindings of its own that a custom shortcut would clash with.
const QStringList kBuiltInSchemas{
    QStringLiteral("org.gnome.desktop.wm.keybindings"),
    QStringLiteral("org.gnome.shell.keybindings"),
    QStringLiteral("org.gnome.mutter.keybindings"),
    QStringLiteral("org.gnome.mutter.wayland.keybindings"),
    kMediaKeys,
};

// gsettings answers at once; a hung one must not hold up the app for long.
constexpr int kTimeoutMs = 5000;

QString relocated(const QString &path)
{
    // The custom-keybinding schema has no fixed path, so gsettings needs it spelled as
    // schema:path.
    return kCustomSchema + u':' + path;
}

// A combination as a sorted set of modifiers and the key, lower case.
QString normalized(const QString &accelerator)
{
    // "<Primary><Alt>N" becomes "alt+control|n": aliases are replaced, the modifiers sorted, and
    // what follows the last one is taken as the key. "<Alt><Ctrl>n" gives the same text, so the
    // two compare equal.
    static const QRegularExpression modifier(QStringLiteral("<([^>]*)>"));
    QStringList modifiers;
    QRegularExpressionMatchIterator it = modifier.globalMatch(accelerator);
    qsizetype end = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QString name = match.captured(1).toLower();
        if (name == u"primary" || name == u"ctrl" || name == u"ctl")
            name = QStringLiteral("control");
        else if (name == u"mod1")
            name = QStringLiteral("alt");
        modifiers << name;
        end = match.capturedEnd();
    }
    // Sorting comes after the aliases are resolved; done earlier, "primary" and "control" would
    // land in different places.
    modifiers.sort();
    modifiers.removeDuplicates();
    return modifiers.join(u'+') + u'|' + accelerator.mid(end).trimmed().toLower();
}

} // namespace

GnomeCustomShortcut::GnomeCustomShortcut(QString accelerator, QString program)
    : m_accelerator(std::move(accelerator))
    , m_program(std::move(program))
{
}

bool GnomeCustomShortcut::isAvailable(const QString &program)
{
    QProcess process;
    process.start(program, {QStringLiteral("list-keys"), kCustomSchema + u':' + entryPath()});
    // A program that does not start, overruns the timeout, crashes or reports an error all count
    // as unavailable.
    return process.waitForFinished(kTimeoutMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QString GnomeCustomShortcut::entryPath()
{
    // Settings paths start and end with a slash. look(), add() and remove() recognise our entry by
    // this exact text, so changing it would orphan entries already written.
    return QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/"
                          "quillon/");
}

bool GnomeCustomShortcut::sameAccelerator(const QString &a, const QString &b)
{
    // Unset bindings are empty strings and would otherwise equal each other as "|". Only `a` is
    // tested for blankness, so callers pass the value read from the settings there.
    return !a.trimmed().isEmpty() && normalized(a) == normalized(b);
}

std::optional<QString> GnomeCustomShortcut::run(const QStringList &arguments, QString *error) const
{
    QProcess process;
    process.start(m_program, arguments);
    if (!process.waitForFinished(kTimeoutMs)) {
        // Also reached when the program never started; then there is nothing to kill, and the
        // FailedToStart error is still there to tell the two cases apart.
        process.kill();
        process.waitForFinished();
        *error = process.error() == QProcess::FailedToStart
                     ? QStringLiteral("%1 did not start").arg(m_program)
                     : QStringLiteral("%1 did not answer").arg(m_program);
        return std::nullopt;
    }
    // The tool's own message on standard error is the preferred reason, with a general one when it
    // printed nothing.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QString::fromUtf8(process.readAllStandardError()).trimmed();
        if (error->isEmpty())
            *error = QStringLiteral("%1 failed").arg(m_program);
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::optional<QStringList> GnomeCustomShortcut::customPaths(QString *error) const
{
    const std::optional<QString> value =
        run({QStringLiteral("get"), kMediaKeys, kCustomKey}, error);
    if (!value)
        return std::nullopt;
    // An empty list is a successful read and differs from nullopt. add() and remove() write the
    // list back, so a failed read taken as empty would erase the user's other entries.
    return GVariantText::strings(*value);
}

std::optional<QString> GnomeCustomShortcut::heldByBuiltIn() const
{
    for (const QString &schema : kBuiltInSchemas) {
        QString error;
        // A schema this GNOME does not have holds nothing.
        const std::optional<QString> listing =
            run({QStringLiteral("list-recursively"), schema}, &error);
        if (!listing)
            continue;
        // Lines of "schema key value".
        for (const QString &line : listing->split(u'\n', Qt::SkipEmptyParts)) {
            // Values contain spaces themselves, so the parts from the third on are joined again. A
            // line "schema close ['<Alt>F4']" gives the key "close" and the value "<Alt>F4".
            const QStringList parts = line.split(u' ');
            if (parts.size() < 3)
                continue;
            const QStringList values = GVariantText::strings(parts.mid(2).join(u' '));
            if (std::any_of(values.cbegin(), values.cend(), [this](const QString &value) {
                    return sameAccelerator(value, m_accelerator);
                }))
                return parts.at(1);
        }
    }
    return std::nullopt;
}

std::optional<QString> GnomeCustomShortcut::heldByCustom(const QStringList &paths) const
{
    for (const QString &path : paths) {
        QString error;
        const std::optional<QString> binding =
            run({QStringLiteral("get"), relocated(path), QStringLiteral("binding")}, &error);
        // value(0) yields an empty string when no literal was printed, and sameAccelerator() never
        // matches that.
        if (!binding || !sameAccelerator(GVariantText::strings(*binding).value(0), m_accelerator))
            continue;
        const std::optional<QString> name =
            run({QStringLiteral("get"), relocated(path), QStringLiteral("name")}, &error);
        // The name is only for display; if it is empty or unreadable, the path identifies the
        // holder instead.
        const QString shown = name ? GVariantText::strings(*name).value(0) : QString();
        return shown.isEmpty() ? path : shown;
    }
    return std::nullopt;
}

DesktopShortcut::Look GnomeCustomShortcut::look() const
{
    Look look;
    // The status starts as Unknown, so returning early here reports an unreadable list together
    // with its reason.
    const std::optional<QStringList> paths = customPaths(&look.error);
    if (!paths)
        return look;
    // Being listed is what makes the entry ours; its binding is not read. This has to come before
    // the search for holders, which would find our own entry and report the key as taken.
    if (paths->contains(entryPath())) {
        look.status = Look::Status::Ours;
        return look;
    }
    // Every lookup starts a process, so the built-in schemas are searched only when no custom
    // entry holds the key.
    std::optional<QString> holder = heldByCustom(*paths);
    if (!holder)
        holder = heldByBuiltIn();
    look.status = holder ? Look::Status::Taken : Look::Status::Free;
    look.holder = holder.value_or(QString());
    return look;
}

bool GnomeCustomShortcut::add(const Entry &entry, QString *error)
{
    if (bool answer = false; !mayWrite(look(), &answer, error))
        return answer;

    const QString schema = relocated(entryPath());
    const QList<QPair<QString, QString>> keys{{QStringLiteral("name"), entry.name},
                                              {QStringLiteral("command"), entry.command},
                                              {QStringLiteral("binding"), m_accelerator}};
    bool written = true;
    // After one failure the && skips the remaining runs, so `error` keeps the first reason.
    for (const auto &[key, value] : keys)
        written = written &&
                  run({QStringLiteral("set"), schema, key, GVariantText::string(value)}, error);
    // Listed last: the desktop sees the entry only once it is complete.
    std::optional<QStringList> paths;
    if (written)
        paths = customPaths(error);
    // Empty when writing a key or reading the list failed; `error` is already set in both cases.
    if (paths) {
        paths->append(entryPath());
        if (run({QStringLiteral("set"), kMediaKeys, kCustomKey, GVariantText::stringList(*paths)},
                error)) {
            qCInfo(lcDesktop).noquote()
                << "Added the GNOME custom shortcut" << m_accelerator << "running" << entry.command;
            return true;
        }
    }
    // Whatever was written goes again; the reason stays the first failure's.
    QString ignored;
    (void)remove(&ignored);
    // remove() gets an error string of its own, so that a failing clean-up cannot replace the
    // reason reported to the caller.
    return false;
}

bool GnomeCustomShortcut::remove(QString *error)
{
    std::optional<QStringList> paths = customPaths(error);
    if (!paths)
        return false;
    // Unlisted first, so the desktop never runs a half-removed entry; other entries stay as
    // they are, in their order.
    if (paths->removeAll(entryPath()) > 0 &&
        !run({QStringLiteral("set"), kMediaKeys, kCustomKey, GVariantText::stringList(*paths)},
             error))
        return false;
    // Runs even if the entry was not listed, which lets add() clear keys it wrote before failing
    // to list them.
    if (!run({QStringLiteral("reset-recursively"), relocated(entryPath())}, error))
        return false;
    qCInfo(lcDesktop) << "Removed the GNOME custom shortcut" << m_accelerator;
    return true;
}
