// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Rows.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

namespace BenchHome {

// The store reads and writes below HOME, the settings live below XDG_CONFIG_HOME and the note
// index below XDG_CACHE_HOME: points all
// of them into a fresh folder before Qt reads them. Empty when the folder cannot be made.
inline QString make()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillon-bench-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    ::setenv("HOME", pattern.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (pattern + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (pattern + "/.cache").c_str(), 1);
    return QString::fromLocal8Bit(pattern.c_str());
}

// Runs the registered benchmarks under an App (QCoreApplication or QApplication) in a fresh home
// folder, stored in home, that is removed afterwards.
template <typename App> int run(int argc, char **argv, QString &home)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    home = make();
    if (home.isEmpty()) {
        std::perror("cannot create a temporary home folder");
        return 1;
    }
    {
        App app(argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    return QDir(home).removeRecursively() ? 0 : 1;
}

// Runs body, which measures rows (see Rows.h), under an App on the offscreen platform in a fresh
// home folder that is removed afterwards.
template <typename App> int runRows(int argc, char **argv, const std::function<void()> &body)
{
    if (!Rows::init(argc, argv))
        return 2;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const QString home = make();
    if (home.isEmpty()) {
        std::perror("cannot create a temporary home folder");
        return 1;
    }
    int code = 0;
    {
        App app(argc, argv);
        body();
        code = Rows::finish();
    }
    return QDir(home).removeRecursively() ? code : 1;
}

} // namespace BenchHome
