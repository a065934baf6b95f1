// SPDX-License-Identifier: GPL-3.0-or-later
// The process that the kill test ends with SIGKILL: it saves one note through the store again and
// again, each save a new version, and prints the number of every version once flush() returned.
#include "KillWriter.h"
#include "store/NoteStore.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4)
        return 2;
    const QString path = arguments.at(1) + QStringLiteral("/kill.md");
    NoteStore store(arguments.at(1));
    if (!store.note(path))
        return 3;
    QTextStream out(stdout);
    for (int version = arguments.at(2).toInt(), last = arguments.at(3).toInt(); version <= last;
         ++version) {
        store.update(path, KillWriter::versionText(version));
        store.flush();
        if (store.message() || store.hasUnsavedText())
            return 4; // a save that failed or conflicted: the test reports the exit code
        out << version << Qt::endl;
    }
    return 0;
}
