// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppInfo.h"
#include "app/CommandLine.h"
#include "app/NoteApp.h"
#include "app/PopupWindow.h"
#include "app/QtTranslations.h"
#include "platform/Bundle.h"
#include "platform/DisplayLoss.h"
#include "platform/SingleInstance.h"
#include "platform/UnixSignals.h"

#include <QApplication>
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

    QApplication app(argc, argv);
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
    noteApp.start();
    // Bound to a desktop shortcut, `quillon --toggle` must open the popup even on a cold start.
    if (options.toggle && !noteApp.popup()->isVisible())
        noteApp.toggle();
    return QApplication::exec();
}
