// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <QCommandLineParser>

namespace CommandLine {

namespace {

// Written out rather than generated, so it says what a user needs and stays short.
QString usage()
{
    return QStringLiteral(
        "Usage: quillon [--toggle | --autostart]\n"
        "Notes in the system tray: a popup with a searchable list of notes beside an editor.\n"
        "\n"
        "  --toggle      Open or close the popup (starting Quillon when it is not running).\n"
        "                Bind it to a key where the desktop allows no global hot key.\n"
        "  --autostart   Started at login: wait for the system tray, open nothing.\n"
        "  --version     Print the version and exit.\n"
        "  -h, --help    Print this help and exit.\n");
}

} // namespace

Parsed parse(const QStringList &arguments, const QString &name, const QString &version)
{
    QCommandLineParser parser;
    const QCommandLineOption toggle(QStringLiteral("toggle"));
    const QCommandLineOption autostart(QStringLiteral("autostart"));
    const QCommandLineOption versionOption(QStringLiteral("version"));
    // One option with two names, so a single isSet(help) covers both spellings.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({toggle, autostart, versionOption, help});
    // parse() only reports an error, where process() would print it and end the program itself. An
    // unknown option fails here before help is looked at, so "--help --wrong" ends with code 1.
    if (!parser.parse(arguments))
        return {std::nullopt, parser.errorText() + QStringLiteral("\nTry 'quillon --help'.\n"), 1};
    // Tested before the version, so "--version --help" prints the usage.
    if (parser.isSet(help))
        return {std::nullopt, usage(), 0};
    // With an empty version the trim removes the space left after the name. The newline is added
    // afterwards, or it would be trimmed too.
    if (parser.isSet(versionOption))
        return {std::nullopt, (name + u' ' + version).trimmed() + u'\n', 0};
    // With neither option given, Options is still set, both flags false, which means run.
    return {Options{parser.isSet(toggle), parser.isSet(autostart)}, {}, 0};
}

} // namespace CommandLine
