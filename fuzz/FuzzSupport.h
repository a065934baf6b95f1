// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QString>

#include <cstdio>
#include <cstdlib>

// What every fuzzer needs: a Qt application object (the data folder is found beside the
// executable) and settings kept out of the real home folder.
namespace FuzzSupport {

// Called once by libFuzzer before the first input (FuzzMain.cpp).
inline void start(int *argc, char ***argv)
{
    qputenv("XDG_CONFIG_HOME", "/tmp/quillon-fuzz-config");
    qputenv("XDG_DATA_HOME", "/tmp/quillon-fuzz-data");
    QStandardPaths::setTestModeEnabled(true);
    static QCoreApplication app(*argc, *argv);
}

// The input as UTF-16 code units, any values, lone surrogates included (odd last byte dropped).
inline QString utf16(const QByteArray &bytes)
{
    return QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
}

[[noreturn]] inline void fail(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
    std::abort();
}

} // namespace FuzzSupport

// An invariant of the code under test; a broken one stops the fuzzer with the input saved.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            FuzzSupport::fail(#condition, __FILE__, __LINE__);                                     \
    } while (false)
