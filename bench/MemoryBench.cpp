// SPDX-License-Identifier: GPL-3.0-or-later
// Resident memory of the store and the notes view after loading a generated folder and after
// the first search, each in a process of its own, beside the bytes of the notes on disk. The
// same process over an empty folder gives the app's own baseline, which is taken off.
#include "BenchHome.h"
#include "CorpusFolder.h"
#include "Rows.h"
#include "ViewTools.h"
#include "store/NoteStore.h"
#include "ui/NoteListModel.h"
#include "ui/NotesView.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr double mib = 1024.0 * 1024.0;

double residentBytes()
{
    long pages = 0;
    if (std::FILE *statm = std::fopen("/proc/self/statm", "r")) {
        long size = 0;
        if (std::fscanf(statm, "%ld %ld", &size, &pages) != 2)
            pages = 0;
        std::fclose(statm);
    }
    return double(pages) * double(::sysconf(_SC_PAGESIZE));
}

// In the child: loads the folder into a store with the notes view shown, prints the resident
// size, searches through the search field and prints it again once the list shows the answer.
int measureChild(int argc, char **argv, const char *folder)
{
    QApplication app(argc, argv);
    NoteStore store(QString::fromLocal8Bit(folder));
    NotesView view(store);
    view.resize(620, 440);
    if (!ViewTools::showExposed(&view))
        return 1;
    const double loaded = residentBytes();
    view.searchField()->setText(QStringLiteral("thoi tiet"));
    // Read once the list shows the answer: the rows exist by then, and the search keys, which
    // are taken in from the folding that the search finished.
    if (!ViewTools::sleepUntil([&] { return view.model()->query() == view.searchField()->text(); }))
        return 1;
    store.searchIndex().takeBackgroundKeys();
    QApplication::processEvents();
    std::printf("%.0f %.0f\n", loaded, residentBytes());
    return 0;
}

// Runs this program on folder in a child process: resident bytes after load and after search.
bool measure(const QString &folder, double sizes[2])
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), folder});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return false;
    const QList<QByteArray> values = child.readAllStandardOutput().trimmed().split(' ');
    if (values.size() != 2)
        return false;
    sizes[0] = values.at(0).toDouble();
    sizes[1] = values.at(1).toDouble();
    return sizes[0] > 0 && sizes[1] > 0;
}

void runAll()
{
    const QString empty = QDir::homePath() + QStringLiteral("/empty");
    QDir().mkpath(empty);
    double base[2] = {0, 0};
    if (!measure(empty, base)) {
        Rows::fail("rss", "the child over an empty folder failed");
        return;
    }
    for (int notes : Rows::counts({1000, 10000, 50000})) {
        const QString folder = CorpusFolder::cached(notes);
        std::fprintf(stderr, "  rss, %d notes\n", notes);
        double sizes[2] = {0, 0};
        if (!measure(folder, sizes)) {
            Rows::fail("rss", "the child over the notes failed");
            continue;
        }
        const double disk = double(CorpusFolder::bytesOnDisk(folder)) / mib;
        Rows::memory("rss after load", notes, (sizes[0] - base[0]) / mib, disk, base[0] / mib);
        Rows::memory("rss after first search", notes, (sizes[1] - base[1]) / mib, disk,
                     base[1] / mib);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return measureChild(argc, argv, argv[2]);
    }
    return BenchHome::runRows<QApplication>(argc, argv, runAll);
}
