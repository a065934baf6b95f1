// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppInfo.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/NoteApp.h"
#include "app/PopupWindow.h"
#include "app/QtTranslations.h"
#include "desktop/DisplayLoss.h"
#include "desktop/SingleInstance.h"
#include "platform/Bundle.h"
#include "platform/SelfRestart.h"
#include "platform/UnixSignals.h"

#include <QApplication>
#include <QDateTime>
#include <QTextStream>

#include <cstdio>
#include <optional>

namespace {

// Prints what the command line asked for; true when Quillon is to run.
bool shouldRun(const CommandLine::Parsed &parsed, CommandLine::Options &options)
{
    if (!parsed.options) {
        QTextStream(parsed.exitCode == 0 ? stdout : stderr) << parsed.output;
        return false;
    }
    options = *parsed.options;
    return true;
}

// The icon can only reach the other kind of tray from a new process: everything is kept as for
// a quit, the single-instance socket is handed on and the same program starts again in place.
void restartForTray(NoteApp &noteApp, SingleInstance &instance)
{
    const std::optional<QByteArray> budget = SelfRestart::nextBudget(
        qgetenv(SelfRestart::budgetVariable), QDateTime::currentSecsSinceEpoch());
    if (!budget) {
        qCWarning(lcApp) << "The tray changed kind too often: the app stays as it is";
        return;
    }
    if (!noteApp.keepBeforeExit())
        return; // the text stays with this process, where the user can still save it
    qCDebug(lcApp) << "The tray changed kind: starting again";
    instance.release();
    SelfRestart::exec(SelfRestart::restartArguments(QCoreApplication::arguments().mid(1)), *budget);
    // Still here: go on as before, reachable by later instances again.
    instance.claim("autostart");
}

} // namespace

int main(int argc, char **argv)
{
    QString name;
    QString version;
    std::optional<CommandLine::Parsed> parsed;
    {
        // --version and --help must work without a display: answer them before any window
        // system is opened (the data folder, and so the version, needs an application object).
        const QCoreApplication probe(argc, argv);
        const QVariantMap info = Bundle::info();
        name = AppInfo::name(info);
        version = AppInfo::version(info);
        parsed = CommandLine::parse(QCoreApplication::arguments(), name, version);
        // An option unknown here may be one of Qt's own (-platform …), which the application
        // object below takes out of the arguments: look again then.
        if (parsed->exitCode != 0)
            parsed.reset();
    }
    CommandLine::Options options;
    if (parsed && !shouldRun(*parsed, options))
        return parsed->exitCode;

    // The login item alone decides whether Quillon starts with the session: never register with
    // the session manager (so no saved session lists it) and leave at once when a session saved
    // by an earlier version restores it. Programs started from here still get the variable.
    const QByteArray sessionManager = qgetenv("SESSION_MANAGER");
    qunsetenv("SESSION_MANAGER");
    QApplication app(argc, argv);
    if (!sessionManager.isEmpty())
        qputenv("SESSION_MANAGER", sessionManager);
    if (app.isSessionRestored())
        return 0;
    if (!parsed) {
        parsed = CommandLine::parse(QCoreApplication::arguments(), name, version);
        if (!shouldRun(*parsed, options))
            return parsed->exitCode;
    }
    QApplication::setApplicationName(QStringLiteral("Quillon"));
    QApplication::setOrganizationName(QStringLiteral("Quillon"));
    QApplication::setDesktopFileName(QStringLiteral("quillon"));
    // A tray app: closing the popup or a dialog never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    const bool autostart = options.autostart;

    SingleInstance instance;
    if (instance.claim(autostart ? "autostart" : "toggle") == SingleInstance::Role::Secondary)
        return 0;

    QtTranslations::install(QtTranslations::startLanguage(), Bundle::dataFolder());
    UnixSignals::quitOnTermination();

    NoteApp noteApp(NoteApp::Options{.autostart = autostart});
    // Losing the display ends the process without a quit: what a quit keeps is kept first.
    const DisplayLoss::KeepBeforeExit keepOnLoss([&noteApp] { noteApp.keepBeforeExit(); });
    QObject::connect(&instance, &SingleInstance::messageReceived, &noteApp,
                     &NoteApp::handleMessage);
    QObject::connect(&noteApp, &NoteApp::trayKindUnreachable, &noteApp,
                     [&noteApp, &instance] { restartForTray(noteApp, instance); });
    noteApp.start();
    // Bound to a desktop shortcut, `quillon --toggle` must open the popup even on a cold start.
    if (options.toggle && !noteApp.popup()->isVisible())
        noteApp.toggle();
    return QApplication::exec();
}
