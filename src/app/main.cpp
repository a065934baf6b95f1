// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/NoteApp.h"
#include "app/PopupWindow.h"
#include "app/QtTranslations.h"
#include "platform/Bundle.h"
#include "platform/SingleInstance.h"
#include "platform/UnixSignals.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillon"));
    QApplication::setOrganizationName(QStringLiteral("Quillon"));
    QApplication::setDesktopFileName(QStringLiteral("quillon"));
    // A tray app: closing the popup or a dialog never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption toggleOption(
        QStringLiteral("toggle"), QStringLiteral("Open or close the running Quillon's popup."));
    const QCommandLineOption autostartOption(
        QStringLiteral("autostart"), QStringLiteral("Started at login: wait for the system tray."));
    parser.addOption(toggleOption);
    parser.addOption(autostartOption);
    parser.process(app);
    const bool autostart = parser.isSet(autostartOption);

    SingleInstance instance;
    if (instance.claim(autostart ? "autostart" : "toggle") == SingleInstance::Role::Secondary)
        return 0;

    QtTranslations::install(QtTranslations::startLanguage(), Bundle::dataFolder());
    UnixSignals::quitOnTermination();

    NoteApp noteApp(NoteApp::Options{autostart, true});
    QObject::connect(&instance, &SingleInstance::messageReceived, &noteApp,
                     &NoteApp::handleMessage);
    noteApp.start();
    // Bound to a desktop shortcut, `quillon --toggle` must open the popup even on a cold start.
    if (parser.isSet(toggleOption) && !noteApp.popup()->isVisible())
        noteApp.toggle();
    return QApplication::exec();
}
