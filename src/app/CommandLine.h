// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The command line: the options that start (or reach) Quillon, and the ones that only print
// something and end the process (--version, --help, a wrong option).
namespace CommandLine {

struct Options {
    // Open or close the popup, of this process or of the one already running.
    bool toggle = false;
    // Started by the session at login.
    bool autostart = false;
};

struct Parsed {
    // Set when Quillon is to run; otherwise print `output` and exit with `exitCode`.
    std::optional<Options> options;
    QString output;
    int exitCode = 0;
};

// `arguments` as QCoreApplication::arguments() gives them (the program first); `name` and
// `version` are what --version prints.
Parsed parse(const QStringList &arguments, const QString &name, const QString &version);

} // namespace CommandLine
