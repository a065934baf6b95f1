// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreBenchFolder.h"

#include "NoteCorpus.h"
#include "store/NoteSettings.h"
#include "store/NoteStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace StoreBenchFolder {

// Prepares folders of generated notes on disk, opens stores on them and picks the edit to apply.
// folder() writes a given size once and keeps its path and texts in memory; openStore() puts that
// path into the settings and opens what they name, while holdsAll() and editOf() work from the
// kept copy. benchHome() has to be set before the first folder() call, because the path built from
// it stays in the cache.
QString &benchHome()
{
    static QString home;
    return home;
}

bool writeAll(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as a failure. The result is stored first so that close() runs either
    // way, and an error reported by close() fails the call too.
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

QString fileName(int index)
{
    // Padded to five digits, so index 42 gives note-00042.md and names sort in index order up to
    // 99999.
    return QStringLiteral("note-%1.md").arg(index, 5, 10, QLatin1Char('0'));
}

const Folder &folder(int count)
{
    static std::map<int, std::unique_ptr<Folder>> cache;
    // Map nodes do not move when other sizes are added, so references returned earlier stay valid.
    auto &slot = cache[count];
    if (!slot) {
        slot = std::make_unique<Folder>();
        slot->path = benchHome() + QStringLiteral("/notes-%1").arg(count);
        QDir().mkpath(slot->path);
        slot->utf8 = NoteCorpus::notes(count);
        for (int i = 0; i < count; ++i) {
            const QByteArray &bytes = slot->utf8.at(i);
            if (!writeAll(QFile::encodeName(slot->path + u'/' + fileName(i)), bytes)) {
                std::fprintf(stderr, "cannot write the notes of %s\n", qPrintable(slot->path));
                std::exit(1);
            }
            slot->bytes += bytes.size();
        }
        // Written back now, so that the dirty pages do not slow the durable writes measured later.
        const int fd = ::open(QFile::encodeName(slot->path).constData(), O_RDONLY | O_DIRECTORY);
        if (fd >= 0) {
            ::syncfs(fd);
            ::close(fd);
        }
    }
    return *slot;
}

std::unique_ptr<NoteStore> openStore(const Folder &notes)
{
    QSettings settings(QStringLiteral("Quillon"), QStringLiteral("Quillon"));
    settings.setValue(NoteSettings::folderKey, notes.path);
    settings.sync();
    return std::make_unique<NoteStore>(NoteSettings::chosenFolder(settings));
}

bool holdsAll(benchmark::State &state, const NoteStore &store, const Folder &notes)
{
    // Compares the path and the number of notes, not their texts. SkipWithError does not leave the
    // benchmark function, so the caller has to return on false.
    if (store.folder() != notes.path || store.notes().size() != notes.utf8.size() ||
        !store.unreadable().isEmpty()) {
        state.SkipWithError("the store did not load the benchmark folder");
        return false;
    }
    return true;
}

Edit editOf(const Folder &notes)
{
    // Needs at least one note: 10,000 notes give index 5000, a single note gives index 0.
    const int index = int(notes.utf8.size() / 2);
    Edit edit;
    edit.path = notes.path + u'/' + fileName(index);
    edit.texts[0] = QString::fromUtf8(notes.utf8.at(index)) + QStringLiteral("\nThêm một dòng.");
    edit.texts[1] = edit.texts[0] + QStringLiteral(" Và một câu nữa.");
    return edit;
}

} // namespace StoreBenchFolder
