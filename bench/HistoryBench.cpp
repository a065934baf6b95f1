// SPDX-License-Identifier: GPL-3.0-or-later
// The save after typing when it keeps a version of the text it replaces, beside the same save
// keeping none and the floor a version may cost: that save plus a durable write of the old text.
#include "BenchHome.h"
#include "BenchNotes.h"
#include "CorpusFolder.h"
#include "Floors.h"
#include "Rows.h"
#include "history/NoteHistory.h"
#include "store/NoteStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <unistd.h>

namespace {

void versionRow(const QString &folder, int notes, qint64 size, const char *operation)
{
    const QByteArray base = BenchNotes::textOfSize(size);
    BenchNotes::ExtraNote note(folder, QStringLiteral("bench-history.md"), base);
    // Beside the notes, on the same file system, as the state and data folders usually are.
    const QTemporaryDir place(QFileInfo(folder).path() + QStringLiteral("/bench-history-XXXXXX"));
    // The clock the history reads: moved on past the quiet time before each save that is to
    // make a version, so the save keeps the text it replaces; left alone otherwise.
    QDateTime now = QDateTime::currentDateTimeUtc();
    const auto history =
        std::make_shared<NoteHistory>(place.path(), folder, [&now] { return now; });
    history->setCapBytes(qint64(1) << 40);
    NoteStore store(folder);
    store.setVersionKeeper(history);
    if (!note.written() || store.indexOf(note.path()) < 0 || !place.isValid()) {
        Rows::fail(operation, "cannot add the note to save");
        return;
    }
    store.searchIndex().takeBackgroundKeys();
    const std::string scratch = QFile::encodeName(folder).toStdString() + "/.bench-history-floor";
    int turn = 0;
    std::string oldBytes; // the text on disk before the save, for the floor's own write
    // Every text new, a small change from the last: only the clock decides whether a version
    // comes, never the identical-text rule.
    const auto typeNext = [&] {
        oldBytes = store.note(note.path())->diskText.toUtf8().toStdString();
        store.update(note.path(),
                     QString::fromUtf8(base) + QStringLiteral("\nMột %1.").arg(++turn));
    };
    bool floorWrote = true;
    const qsizetype versionsBefore = history->versions(note.path()).size();
    int withVersion = 0;
    Rows::measure(operation, notes,
                  {{"ours",
                    [&](int) {
        now = now.addSecs(6 * 60);
        typeNext();
        ++withVersion;
                    },
                    [&](int) { store.flush(); }},
                   {"baseline", [&](int) { typeNext(); },
                    [&](int) {
        store.flush();
        floorWrote = Floors::durableWrite(scratch, oldBytes) && floorWrote;
                    }},
                  {"baseline-no-version", [&](int) { typeNext(); }, [&](int) { store.flush(); }}},
        Rows::rounds(15));
    const qsizetype made = history->versions(note.path()).size() - versionsBefore;
    if (store.hasUnsavedText() || store.message() || !floorWrote || made != withVersion)
        Rows::fail(operation, "the saves did not keep exactly one version each for ours");
    ::unlink(scratch.c_str());
}

void runAll()
{
    for (int notes : Rows::counts({1000})) {
        const QString folder = CorpusFolder::cached(notes);
        if (Rows::wanted("save with a version 2 KB"))
            versionRow(folder, notes, 2048, "save with a version 2 KB");
        if (Rows::wanted("save with a version 1 MB"))
            versionRow(folder, notes, 1 << 20, "save with a version 1 MB");
    }
}

} // namespace

int main(int argc, char **argv)
{
    return BenchHome::runRows<QCoreApplication>(argc, argv, runAll);
}
