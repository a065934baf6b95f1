// SPDX-License-Identifier: GPL-3.0-or-later
// The folder as the disk has it, without a store or an event loop: what a refresh by names finds
// after each kind of change, compared with what a scan finds.
#include "StoreTestSupport.h"
#include "store/NoteFolder.h"

#include <QDir>
#include <QTest>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace StoreTest;

namespace {

using Kind = NoteFolder::Listing::Kind;

// A folder's entries as "name=content" joined by '|'; content "<dir>" is a folder, and
// "content@seconds" sets the modification time.
using Entries = std::map<QByteArray, QByteArray>;

Entries entriesOf(const QByteArray &spec)
{
    Entries entries;
    for (const QByteArray &item : spec.split('|')) {
        if (item.isEmpty())
            continue;
        const qsizetype equals = item.indexOf('=');
        entries[item.left(equals)] = item.mid(equals + 1);
    }
    return entries;
}

QByteArray pathIn(const QString &folder, const QByteArray &name)
{
    return QFile::encodeName(folder) + '/' + name;
}

void make(const QString &folder, const QByteArray &name, const QByteArray &content)
{
    const QByteArray path = pathIn(folder, name);
    if (content == "<dir>") {
        QVERIFY(QDir().mkpath(QFile::decodeName(path)));
        return;
    }
    // By bytes: a name that is not UTF-8 has no faithful text form.
    const qsizetype at = content.lastIndexOf('@');
    const QByteArray bytes = at < 0 ? content : content.left(at);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    if (at >= 0) {
        const struct timespec times[2] = {{content.mid(at + 1).toLongLong(), 0},
                                          {content.mid(at + 1).toLongLong(), 0}};
        QCOMPARE(::futimens(fd, times), 0);
    }
    QCOMPARE(::close(fd), 0);
}

void remove(const QString &folder, const QByteArray &name)
{
    const QByteArray path = pathIn(folder, name);
    QVERIFY(::unlink(path.constData()) == 0 || ::rmdir(path.constData()) == 0);
}

// The entries of a folder by their bytes, in byte order: Qt's own listing skips names that are
// not UTF-8 (and so cannot remove them either).
QByteArrayList entryNames(const QString &folder)
{
    QByteArrayList names;
    if (DIR *dir = ::opendir(QFile::encodeName(folder).constData())) {
        while (const struct dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Makes the folder hold `now` where it held `before`, leaving untouched what stays the same.
void change(const QString &folder, const Entries &before, const Entries &now)
{
    for (const auto &[name, content] : before) {
        const auto stays = now.find(name);
        if (stays == now.end() || stays->second != content)
            remove(folder, name);
    }
    for (const auto &[name, content] : now) {
        const auto was = before.find(name);
        if (was == before.end() || was->second != content)
            make(folder, name, content);
    }
}

// The notes an owner of the folder holds: what the last listing gave it.
struct Owner {
    QList<Note> notes;
    PathPositions index;

    NoteFolder::Held held() const { return {notes, index}; }
    void take(NoteFolder::Listing listing)
    {
        if (listing.kind != Kind::Loaded)
            return;
        notes = std::move(listing.notes);
        reindex();
    }
    void reindex()
    {
        index.rebuild(notes.size(), [this](qsizetype i) { return notes.at(i).path; });
    }
};

constexpr NoteFolder::Quiet quietAll{true, true};

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// "name=disk text" for each note in name order, then "!name" for each unreadable file and
// "?hex" for each file whose name is not UTF-8.
QString view(const NoteFolder &folder, const Owner &owner)
{
    QStringList notes;
    for (const Note &note : owner.notes)
        notes.append(nameOf(note.path) + u'=' + note.diskText);
    notes.sort();
    for (const QString &path : folder.unreadable())
        notes.append(u'!' + nameOf(path));
    for (const QByteArray &path : folder.undecodable())
        notes.append(u'?' + QString::fromLatin1(path.mid(path.lastIndexOf('/') + 1).toHex()));
    return notes.join(u' ');
}

// Every note's version is the one its file has now: the next save replaces it without a
// conflict, and a change by another program is seen.
void checkVersions(const NoteFolder &folder, const Owner &owner)
{
    for (const Note &note : owner.notes)
        QCOMPARE(folder.stampOf(note.path), NoteFiles::stamp(note.path));
}

} // namespace

class NoteFolderTest : public QObject {
    Q_OBJECT

    QStringList m_folders;

    QString makeFolder(const QString &name)
    {
        m_folders.append(TestEnvironment::instance().makeFolder(name));
        return m_folders.last();
    }

private slots:
    void cleanup()
    {
        for (const QString &folder : std::as_const(m_folders)) {
            for (const QByteArray &name : entryNames(folder))
                ::unlink(pathIn(folder, name).constData()); // the rest is Qt's to remove
        }
        m_folders.clear();
    }

    void refreshFindsWhatAScanFinds_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("now");
        QTest::addColumn<QByteArrayList>("names");
        QTest::addColumn<QString>("listing");
        QTest::addColumn<int>("kind");
        const auto row = [](const char *tag, const char *before, const char *now,
                            const QByteArrayList &names, const char *listing, Kind kind) {
            QTest::newRow(tag) << QByteArray(before) << QByteArray(now) << names
                               << QString::fromUtf8(listing) << int(kind);
        };
        row("edited", "a.md=one|b.md=two", "a.md=ONE|b.md=two", {"a.md"}, "a.md=ONE b.md=two",
            Kind::Loaded);
        row("edited, time put back", "a.md=one@1700000000", "a.md=two@1700000000", {"a.md"},
            "a.md=two", Kind::Loaded);
        row("added", "a.md=one", "a.md=one|b.md=new", {"b.md"}, "a.md=one b.md=new", Kind::Loaded);
        row("deleted", "a.md=one|b.md=two", "a.md=one", {"b.md"}, "a.md=one", Kind::Loaded);
        row("renamed", "a.md=one", "c.md=one", {"a.md", "c.md"}, "c.md=one", Kind::Loaded);
        row("upper-case suffix", "a.md=one", "a.md=one|B.MD=two", {"B.MD"}, "B.MD=two a.md=one",
            Kind::Loaded);
        row("no longer UTF-8", "a.md=one|b.md=two", "a.md=\xff|b.md=two", {"a.md"},
            "b.md=two !a.md", Kind::Loaded);
        row("UTF-8 again", "a.md=\xff", "a.md=fixed", {"a.md"}, "a.md=fixed", Kind::Loaded);
        row("folder in the way", "a.md=one", "a.md=one|b.md=<dir>", {"b.md"}, "a.md=one !b.md",
            Kind::Loaded);
        row("name not UTF-8 came", "a.md=one", "a.md=one|\xfe.md=x", {"\xfe.md"},
            "a.md=one ?fe2e6d64", Kind::Loaded);
        row("name not UTF-8 went", "a.md=one|\xfe.md=x", "a.md=one", {"\xfe.md"}, "a.md=one",
            Kind::Loaded);
        row("unreadable went", "a.md=one|b.md=\xff", "a.md=one", {"b.md"}, "a.md=one",
            Kind::Loaded);
        row("named, untouched", "a.md=one|b.md=two", "a.md=one|b.md=two", {"a.md", "b.md"},
            "a.md=one b.md=two", Kind::Unchanged);
        row("not a note", "a.md=one", "a.md=one|x.txt=t", {"x.txt"}, "a.md=one", Kind::Unchanged);
        row("hidden", "a.md=one", "a.md=one|.h.md=t", {".h.md"}, "a.md=one", Kind::Unchanged);
        row("came and went", "a.md=one", "a.md=one", {"gone.md"}, "a.md=one", Kind::Unchanged);
    }
    void refreshFindsWhatAScanFinds()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, now);
        QFETCH(QByteArrayList, names);
        QFETCH(QString, listing);
        QFETCH(int, kind);
        const QString path = makeFolder("refresh");
        change(path, {}, entriesOf(before));
        NoteFolder folder(path);
        Owner owner;
        owner.take(folder.scan(owner.held(), quietAll));
        const quint64 scans = folder.scanCount();

        change(path, entriesOf(before), entriesOf(now));
        const std::set<std::string> named(names.cbegin(), names.cend());
        NoteFolder::Listing refreshed = folder.refresh(named, owner.held(), quietAll);
        QCOMPARE(int(refreshed.kind), kind);
        owner.take(std::move(refreshed));
        QCOMPARE(view(folder, owner), listing);
        QCOMPARE(folder.scanCount(), scans); // looked at the names only
        checkVersions(folder, owner);

        // A scan from scratch lists the same.
        NoteFolder fresh(path);
        Owner scanned;
        scanned.take(fresh.scan(scanned.held(), quietAll));
        QCOMPARE(view(fresh, scanned), listing);
        // And the folder refreshed is where a scan finds nothing new.
        QCOMPARE(int(folder.scan(owner.held(), quietAll).kind), int(Kind::Unchanged));
    }

    // A file in the version last read holds the note's disk text: it is not read again, also
    // when nothing else may stop the listing early.
    void knownVersionIsNotRead_data()
    {
        QTest::addColumn<bool>("byNames");
        QTest::newRow("scan") << false;
        QTest::newRow("names") << true;
    }
    void knownVersionIsNotRead()
    {
        QFETCH(bool, byNames);
        const QString path = makeFolder("known");
        writeText(path + "/a.md", "on disk");
        writeText(path + "/b.md", "other");
        NoteFolder folder(path);
        Owner owner;
        owner.take(folder.scan(owner.held(), quietAll));
        QCOMPARE(owner.notes.size(), 2);
        for (Note &note : owner.notes)
            note.diskText = QStringLiteral("held"); // what a read would replace
        writeText(path + "/b.md", "changed");
        const NoteFolder::Listing listing = byNames
                                                ? folder.refresh({"a.md", "b.md"}, owner.held(), {})
                                                : folder.scan(owner.held(), {});
        QCOMPARE(int(listing.kind), int(Kind::Loaded));
        owner.take(listing);
        QCOMPARE(view(folder, owner), QStringLiteral("a.md=held b.md=changed"));
    }

    // Names cannot tell about a note the owner holds that no scan saw (its file was never
    // written), nor about a folder never scanned or gone missing: the owner must scan.
    void namesThatCannotTellAskForAScan_data()
    {
        QTest::addColumn<int>("situation");
        QTest::newRow("note the scan did not see") << 0;
        QTest::newRow("never scanned") << 1;
        QTest::newRow("folder gone") << 2;
    }
    void namesThatCannotTellAskForAScan()
    {
        QFETCH(int, situation);
        const QString path = makeFolder("cannot tell");
        writeText(path + "/a.md", "one");
        NoteFolder folder(path);
        Owner owner;
        if (situation != 1)
            owner.take(folder.scan(owner.held(), quietAll));
        if (situation == 0) {
            owner.notes.prepend(Note(path + "/new.md", "only in memory", {}));
            owner.reindex();
        }
        writeText(path + "/b.md", "two");
        if (situation == 2)
            QVERIFY(QDir(path).removeRecursively());
        QCOMPARE(int(folder.refresh({"b.md"}, owner.held(), quietAll).kind),
                 int(Kind::ScanInstead));
    }

    // A chosen folder that is not there lists nothing and says so; it is not made.
    void missingFolderIsNotMade()
    {
        const QString path = makeFolder("chosen") + "/not there";
        NoteFolder folder(path);
        Owner owner;
        QVERIFY(folder.chosenIsMissing());
        const NoteFolder::Listing listing = folder.scan(owner.held(), quietAll);
        QCOMPARE(int(listing.kind), int(Kind::Loaded));
        QVERIFY(listing.notes.isEmpty());
        QVERIFY(folder.missing());
        QVERIFY(!QFileInfo::exists(path));
        folder.prepare(); // only the app's own folder is made again
        QVERIFY(!QFileInfo::exists(path));

        QVERIFY(QDir().mkpath(path));
        writeText(path + "/a.md", "one");
        owner.take(folder.scan(owner.held(), quietAll));
        QVERIFY(!folder.missing());
        QCOMPARE(view(folder, owner), QStringLiteral("a.md=one"));
    }

    // A move takes the unreadable files and those whose names are not UTF-8 along; the folder
    // is the new one only once everything moved.
    void moveTakesEveryFile()
    {
        const QString from = makeFolder("move from");
        change(from, {}, entriesOf("a.md=one|b.md=\xff|\xfe.md=x"));
        NoteFolder folder(from);
        Owner owner;
        owner.take(folder.scan(owner.held(), quietAll));
        QCOMPARE(folder.destinationOf(from + "/"), NoteFolder::Destination::Same);
        QCOMPARE(folder.destinationOf("/etc/notes"), NoteFolder::Destination::Unsafe);

        const QString to = makeFolder("move to");
        QCOMPARE(folder.destinationOf(to), NoteFolder::Destination::Elsewhere);
        NoteFiles::MoveFailure failure;
        QVERIFY2(folder.move({from + "/a.md"}, to, &failure), qPrintable(failure.error));
        QCOMPARE(folder.path(), to);
        QCOMPARE(entryNames(from), QByteArrayList{});
        owner.take(folder.scan(owner.held(), quietAll));
        QCOMPARE(view(folder, owner), QStringLiteral("a.md=one !b.md ?fe2e6d64"));

        // A file where the folder should be: nothing moves, and the folder stays.
        const QString blocked = makeFolder("move blocked") + "/file";
        writeText(blocked, "x");
        QVERIFY(!folder.move({to + "/a.md"}, blocked, &failure));
        QCOMPARE(failure.source, QFile::encodeName(to + "/a.md"));
        QVERIFY(!failure.error.isEmpty());
        QCOMPARE(folder.path(), to);
        QCOMPARE(entryNames(to), QByteArrayList({"a.md", "b.md", "\xfe.md"}));
    }
};

QUILLON_TEST_MAIN(NoteFolderTest)
#include "NoteFolderTest.moc"
