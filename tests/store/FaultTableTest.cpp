// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"

#include <QSignalSpy>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace StoreTest;

namespace {

using Make = std::function<void(const QString &path)>;

// The target is stored as given and need not exist; a relative one is resolved from the folder of
// the link. That is how a link can name itself. A failed QVERIFY marks the test as failed but
// returns only from this helper.
void symlinkTo(const QString &target, const QString &path)
{
    QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) ==
            0);
}

// The kind of the entry itself (a link is not followed): what the store must leave alone.
mode_t kindOf(const QString &path)
{
    struct stat info {};
    // Masking with S_IFMT leaves the file type without the permissions. A missing entry gives 0,
    // which equals none of the types, so a vanished entry shows up as a change.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

QString trashFiles()
{
    return TestEnvironment::instance().dataHome() + "/Trash/files";
}

} // namespace

Q_DECLARE_METATYPE(Make)

// Entries and names in the notes folder that no sane program makes, and faults of the disk and
// the settings: each gives the documented outcome, never a hang, a crash or lost text.
class FaultTableTest : public QObject {
    Q_OBJECT

private slots:
    // strangeNames expects the Vietnamese wording in the name of a conflict copy, so the language
    // is set once before the tests run.
    void initTestCase() { useVietnamese(); }
    // Runs before each row, so that settings from one row do not reach the next.
    void init() { settings().clear(); }

    // Each row carries a function instead of ready data, because the folder exists only once the
    // row runs. "listed" tells whether the entry should become a note or be reported as
    // unreadable.
    void strangeEntries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Make>("make");
        QTest::addColumn<bool>("listed");
        QTest::newRow("binary file named .md") << "blob.md" << Make([](const QString &p) {
            // The length of 11 keeps the bytes after the zeros. The literal is split after \x7f
            // because the E that follows would otherwise be read as another hex digit.
            writeBytes(p, QByteArray("\x7f"
                                     "ELF\x02\x01\x00\x00\xff\xfe\x80",
                                     11));
        }) << false;
        QTest::newRow("symlink loop named x.md")
            << "x.md" << Make([](const QString &p) { symlinkTo(QStringLiteral("x.md"), p); })
            << false;
        // Makes a second entry, pong.md, as well. The count of notes at the end of the test shows
        // that it is not listed either.
        QTest::newRow("two links at each other") << "ping.md" << Make([](const QString &p) {
            symlinkTo(QStringLiteral("pong.md"), p);
            symlinkTo(QStringLiteral("ping.md"), QFileInfo(p).path() + "/pong.md");
        }) << false;
        // Opening a pipe for reading normally waits until something writes to it, and nothing does
        // here. A store that simply opened the entry would hang.
        QTest::newRow("named pipe named p.md") << "p.md" << Make([](const QString &p) {
            QVERIFY(::mkfifo(QFile::encodeName(p).constData(), 0600) == 0);
        }) << false;
        QTest::newRow("folder named d.md")
            << "d.md" << Make([](const QString &p) { QVERIFY(QDir().mkpath(p + "/inner.md")); })
            << false;
        // Zero bytes are valid UTF-8, so this one is a note. Without the length of 3 the array
        // would end after the a.
        QTest::newRow("text with NUL bytes")
            << "nul.md" << Make([](const QString &p) { writeBytes(p, QByteArray("a\0b", 3)); })
            << true;
    }

    // Loading does not hang or crash, the entry is left as it was, the other notes work.
    void strangeEntries()
    {
        QFETCH(QString, name);
        QFETCH(Make, make);
        QFETCH(bool, listed);
        const QString folder = TestEnvironment::instance().makeFolder("strange");
        writeText(folder + "/plain.md", "plain");
        const QString path = folder + u'/' + name;
        make(path);
        const mode_t kind = kindOf(path);
        // Only a regular file is read; reading the pipe would block, and the looping links cannot
        // be opened. For those the kind alone is compared later.
        const QByteArray bytes = kind == S_IFREG ? readBytes(path) : QByteArray();

        auto store = openStore(folder);
        QCOMPARE(find(*store, path) != nullptr, listed);
        // The entry must be in exactly one place: among the notes or among the unreadable paths.
        QCOMPARE(store->unreadable().contains(path), !listed);
        QCOMPARE(bool(store->message()), !listed); // announced once as unreadable
        // Cleared so that the check after reload() proves that the same entry is not announced a
        // second time.
        store->clearMessage();

        store->update(folder + "/plain.md", "plain, typed");
        QVERIFY(store->create("made beside it"));
        // The typed text and the new note have to be on disk before reload() reads the folder
        // again.
        store->flush();
        store->reload();
        QVERIFY(!store->message());
        QCOMPARE(readText(folder + "/plain.md"), QStringLiteral("plain, typed"));
        QCOMPARE(kindOf(path), kind);
        if (kind == S_IFREG)
            QCOMPARE(readBytes(path), bytes);
        // plain.md and the created note make 2; the strange entry adds a third only when it is
        // listed.
        QCOMPARE(store->notes().size(), listed ? 3 : 2);
    }

    // File names on the platform may hold anything but a slash and a zero byte. The rows with
    // percent signs would come out changed if a name were ever used as a format string.
    void strangeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("line break") << "two\nlines.md";
        QTest::newRow("text format") << "50%@ off.md";
        QTest::newRow("number format") << "%d items %1$@.md";
        QTest::newRow("double quotes") << "say \"hi\".md";
        QTest::newRow("single quote and backslash") << "it's a\\b.md";
        QTest::newRow("leading dash and spaces") << "-  spaced  .md";
    }

    // Listed, saved into that very file, its conflict copy named literally, deleted to the trash.
    void strangeNames()
    {
        QFETCH(QString, name);
        const QString folder = TestEnvironment::instance().makeFolder("names");
        const QString path = folder + u'/' + name;
        writeText(path, "start");
        auto store = openStore(folder);
        QCOMPARE(fileNames(store->notes()), QStringList{name});

        store->update(path, "typed");
        store->flush();
        QCOMPARE(readText(path), QStringLiteral("typed"));

        writeText(path, "changed elsewhere");
        // The fixed past time makes the file differ from the store's own save even if both writes
        // fall within one clock tick.
        setModified(path, 1700000000);
        store->update(path, "typed again");
        store->flush();
        // chopped(3) takes off ".md", so "50%@ off.md" gives "50%@ off (xung đột).md". The typed
        // text goes to this copy, and the file keeps what the other program wrote.
        const QString copy = folder + u'/' + name.chopped(3) + QStringLiteral(" (xung đột).md");
        QCOMPARE(readText(copy), QStringLiteral("typed again"));
        QCOMPARE(readText(path), QStringLiteral("changed elsewhere"));

        // A message left from the conflict would otherwise be taken for a failed deletion.
        store->clearMessage();
        store->deleteNote(path);
        QVERIFY(!store->message());
        QCOMPARE(readText(trashFiles() + u'/' + name), QStringLiteral("changed elsewhere"));
        // Only the copy remains: deleting the original must not take the copy along.
        QCOMPARE(fileNames(store->notes()), QStringList{QFileInfo(copy).fileName()});
    }

    // The whole folder goes while a change waits: the save fails, the text stays in memory
    // (and stops the list from being reloaded), and it is written once the folder is back.
    void folderDeletedWhileTyping()
    {
        const QString folder = TestEnvironment::instance().makeFolder("deleted");
        writeText(folder + "/a.md", "alpha");
        auto store = openStore(folder);
        store->update(folder + "/a.md", "alpha, typed");
        // The folder goes after the edit but before the flush, so the typed text exists only in
        // memory at this point.
        QVERIFY(QDir(folder).removeRecursively());
        store->flush();
        QVERIFY(store->message());
        QVERIFY(store->hasUnsavedText());
        // On disk the note is gone, so a refresh that went ahead would drop it together with the
        // unsaved text.
        store->refreshFromDisk();
        QCOMPARE(find(*store, folder + "/a.md")->text, QStringLiteral("alpha, typed"));

        // The folder comes back empty, so the second flush has to create a.md anew, not just
        // overwrite it.
        QVERIFY(QDir().mkpath(folder));
        store->clearMessage();
        store->flush();
        QVERIFY(!store->message());
        QVERIFY(!store->hasUnsavedText());
        QCOMPARE(readText(folder + "/a.md"), QStringLiteral("alpha, typed"));
    }

    void settingsFile_data()
    {
        QTest::addColumn<Make>("spoil");
        QTest::newRow("garbage bytes") << Make([](const QString &p) {
            writeBytes(p, QByteArrayLiteral("\xff\xfe\x00[[[folder=\x01\n=\n\x80garbage"));
        });
        QTest::newRow("a folder in its place")
            << Make([](const QString &p) { QVERIFY(QDir().mkpath(p)); });
        QTest::newRow("folder key without a value")
            << Make([](const QString &p) { writeText(p, "[General]\nfolder\n"); });
    }

    // A settings file that cannot be used: the default folder, silently, and the store works.
    void settingsFile()
    {
        QFETCH(Make, spoil);
        const QString file = TestEnvironment::instance().configHome() + "/Quillon/Quillon.conf";
        // The path may hold a file or, after the folder row, a directory. QFile::remove does not
        // delete directories, so both calls are needed, here and at the end.
        QFile::remove(file);
        QDir(file).removeRecursively();
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        spoil(file);
        // Opened after spoil() so that it reads the spoiled file.
        const QSettings spoiled = settings();
        QCOMPARE(NoteSettings::chosenFolder(spoiled), NoteStore::defaultFolder());
        NoteStore store(NoteSettings::chosenFolder(spoiled));
        QVERIFY(store.create("still works"));
        store.flush();
        // The text is read back from disk through the note's own path, which shows that the
        // default folder can really be written to.
        QCOMPARE(readText(store.notes().first().path), QStringLiteral("still works"));
        QFile::remove(file);
        QDir(file).removeRecursively();
    }
};

QUILLON_TEST_MAIN(FaultTableTest)
#include "FaultTableTest.moc"
