// SPDX-License-Identifier: GPL-3.0-or-later
// make-corpus N DIR [SEED]: writes N generated notes into DIR (see CorpusFolder.h).
#include "CorpusFolder.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

// Exits with 2 for wrong arguments and 1 when the notes cannot be written. Existing files are not
// overwritten, so a second run with the same seed and folder fails.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The starting values make the count required and the seed optional: a missing count stays
    // false.
    bool countOk = false;
    bool seedOk = true;
    const int count = args.size() > 1 ? args.at(1).toInt(&countOk) : 0;
    const quint64 seed =
        args.size() > 3 ? args.at(3).toULongLong(&seedOk) : CorpusFolder::defaultSeed;
    if (args.size() < 3 || args.size() > 4 || !countOk || count < 0 || !seedOk) {
        std::fprintf(stderr, "usage: make-corpus N DIR [SEED]\n");
        return 2;
    }
    QString error;
    if (!CorpusFolder::make(count, args.at(2), seed, &error)) {
        std::fprintf(stderr, "make-corpus: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
