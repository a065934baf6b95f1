// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// Moves real files with Trash::moveToTrash() and then judges the result on disk as another program
// would: it parses the .trashinfo record, compares the decoded path and renames the file back. The
// home trash lies below TestEnvironment's data folder, and init() removes it before each test,
// which is what lets onlyRecord() insist on a single record. Where gio and gvfs are installed they
// give a second reading of the path. The test for other volumes mounts a small tmpfs and is
// skipped where that is refused.
QString homeTrash()
{
    return TestEnvironment::instance().dataHome() + "/Trash";
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// The marker text keeps a file that cannot be opened apart from an empty one and shows up in a
// failed comparison.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Hidden files are listed too, so leftovers with a leading dot do not go unnoticed. A folder that
// does not exist gives an empty list.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The one record in `trash`/info: its file name (without .trashinfo) and its lines.
struct Record {
    QString name;
    QList<QByteArray> lines;
    // Decodes the first Path= line, so %20 becomes a space. The result stays in bytes to be
    // compared with the encoded file name directly; it is empty when there is no such line.
    QByteArray path() const
    {
        for (const QByteArray &line : lines)
            if (line.startsWith("Path="))
                return QByteArray::fromPercentEncoding(line.mid(5));
        return {};
    }
};

// With no record or more than one it returns an empty Record, which then fails the caller's
// comparisons.
Record onlyRecord(const QString &trash)
{
    const QStringList names = entries(trash + "/info");
    if (names.size() != 1)
        return {};
    QByteArray text = read(trash + "/info/" + names.first());
    // Without this the final line break would add an empty fourth element to a record of three
    // lines.
    if (text.endsWith('\n'))
        text.chop(1);
    return {names.first().chopped(int(qstrlen(".trashinfo"))), text.split('\n')};
}

// Puts a trashed file back where its record says, as a file manager's Restore does.
bool restore(const QString &trash, const Record &record, const QByteArray &topdir = {})
{
    QByteArray original = record.path();
    // Records on another volume hold a path relative to its top folder; those in the home trash
    // are absolute and need no prefix.
    if (!topdir.isEmpty())
        original = topdir + '/' + original;
    const QByteArray trashed = QFile::encodeName(trash + "/files/" + record.name);
    // The record is removed only after the rename has succeeded, so a failed restore keeps it.
    return ::rename(trashed.constData(), original.constData()) == 0 &&
           QFile::remove(trash + "/info/" + record.name + ".trashinfo");
}

// What GIO's own trash backend (gvfs) reads as the original path of trash:///name, asked on a
// session bus of its own; empty when gio or gvfs is not installed.
QByteArray gioOriginalPath(const QString &name)
{
    if (QStandardPaths::findExecutable("gio").isEmpty() ||
        QStandardPaths::findExecutable("dbus-run-session").isEmpty() ||
        !(QFile::exists("/usr/libexec/gvfsd-trash") || QFile::exists("/usr/lib/gvfs/gvfsd-trash")))
        return {};
    QProcess gio;
    // The name is percent-encoded because it becomes part of a URI, where a raw % or # would
    // change its meaning.
    gio.start("dbus-run-session",
              {"--", "gio", "info", "-a", "trash::orig-path",
               "trash:///" + QString::fromLatin1(QFile::encodeName(name).toPercentEncoding())});
    // Failures return a visible text, since an empty result means the tools are absent and makes
    // the caller skip the comparison.
    if (!gio.waitForFinished(60000))
        return "<gio did not answer>";
    const QByteArray marker = "trash::orig-path: ";
    for (const QByteArray &line : gio.readAllStandardOutput().split('\n')) {
        const qsizetype at = line.indexOf(marker);
        if (at < 0)
            continue;
        // gio escapes bytes outside ASCII as \xNN.
        QByteArray value = line.mid(at + marker.size());
        QByteArray bytes;
        for (qsizetype i = 0; i < value.size(); ++i) {
            // The bound makes sure two characters follow the x. For \xe1 it appends the byte 0xE1,
            // and i += 3 together with the loop's own step passes all four characters.
            if (value[i] == '\\' && i + 3 < value.size() && value[i + 1] == 'x') {
                bytes += char(value.mid(i + 2, 2).toInt(nullptr, 16));
                i += 3;
            } else {
                bytes += value[i];
            }
        }
        return bytes;
    }
    return "<no orig-path in gio's answer>";
}

} // namespace

class TrashTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QDir(homeTrash()).removeRecursively(); }

    // Every record must restore to the note's own place, whatever characters its path holds.
    void recordRestoresToTheOriginalPath_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "Notes"
                               << "a.md";
        QTest::newRow("accented folder") << "Ghi chú"
                                         << "Chào mừng.md";
        QTest::newRow("spaces") << "My Notes"
                                << "two words.md";
        // Stored without escaping its percent sign, %41 would be decoded to the letter A and the
        // file restored under another name.
        QTest::newRow("percent and hash") << "50% #1"
                                          << "%41 #x%.md";
        QTest::newRow("line break in name") << "Notes"
                                            << "first\nsecond.md";
        // Each accent is a code point of its own here. The record must keep these exact bytes,
        // because the composed form would name a different file.
        QTest::newRow("decomposed accents")
            << QString::fromUtf8("Nguye\xcc\x82\xcc\x83n") << "e\xcc\x81.md";
    }

    void recordRestoresToTheOriginalPath()
    {
        QFETCH(QString, folderName);
        QFETCH(QString, fileName);
        const QString folder = TestEnvironment::instance().makeFolder(folderName);
        const QString path = folder + "/" + fileName;
        write(path, "nội dung");

        QString error;
        QCOMPARE(Trash::moveToTrash(path, &error), Trash::Outcome::Moved);
        QVERIFY(!QFile::exists(path));

        const Record record = onlyRecord(homeTrash());
        QCOMPARE(record.lines.size(), 3); // no raw line break inside a value
        QCOMPARE(record.lines.at(0), QByteArray("[Trash Info]"));
        QVERIFY(record.lines.at(2).startsWith("DeletionDate="));
        // The whole line must be printable ASCII without spaces. Bytes from 0x80 up fail as well,
        // whether char is signed or not.
        for (const char c : record.lines.at(1))
            QVERIFY2(c > 0x20 && c < 0x7f, record.lines.at(1).constData());
        QCOMPARE(record.path(), QFile::encodeName(path));
        QCOMPARE(read(homeTrash() + "/files/" + record.name), QByteArray("nội dung"));
        const QByteArray gioSays = gioOriginalPath(record.name);
        if (!gioSays.isEmpty())
            QCOMPARE(gioSays, QFile::encodeName(path));

        QVERIFY(restore(homeTrash(), record));
        QCOMPARE(read(path), QByteArray("nội dung"));
    }

    void sameNameTwiceKeepsBoth()
    {
        const QString folder = TestEnvironment::instance().makeFolder("twice");
        for (const QByteArray text : {"first", "second"}) {
            write(folder + "/a.md", text);
            QCOMPARE(Trash::moveToTrash(folder + "/a.md", nullptr), Trash::Outcome::Moved);
        }
        // The second file finds a.md taken and becomes "a 2.md" in both folders, since a file and
        // its record are matched by name. It is listed first because a space sorts before a dot.
        QCOMPARE(entries(homeTrash() + "/files"), QStringList({"a 2.md", "a.md"}));
        QCOMPARE(entries(homeTrash() + "/info"),
                 QStringList({"a 2.md.trashinfo", "a.md.trashinfo"}));
        QCOMPARE(read(homeTrash() + "/files/a.md"), QByteArray("first"));
        QCOMPARE(read(homeTrash() + "/files/a 2.md"), QByteArray("second"));
    }

    // A trash whose info folder cannot be written (here a file stands in its place) fails at
    // once and leaves the note where it was.
    void unwritableInfoFolderFailsAtOnce()
    {
        const QString folder = TestEnvironment::instance().makeFolder("blocked");
        write(folder + "/a.md", "text");
        // The files folder is prepared so that the info folder is the only obstacle.
        QVERIFY(QDir().mkpath(homeTrash() + "/files"));
        write(homeTrash() + "/info", "not a folder");

        QString error;
        QCOMPARE(Trash::moveToTrash(folder + "/a.md", &error), Trash::Outcome::Failed);
        QVERIFY(!error.isEmpty());
        QCOMPARE(read(folder + "/a.md"), QByteArray("text"));
        // No copy may be left in the trash while the note still stands in its old place.
        QVERIFY(entries(homeTrash() + "/files").isEmpty());
    }

    void missingFileFails()
    {
        QString error;
        QCOMPARE(Trash::moveToTrash(TestEnvironment::instance().root() + "/nothing.md", &error),
                 Trash::Outcome::Failed);
        QVERIFY(!error.isEmpty());
    }

    // A note on another file system goes to that volume's own trash, its record relative to the
    // volume's top folder.
    void otherVolumeUsesItsOwnTrash()
    {
        const QString volume = TestEnvironment::instance().makeFolder("volume");
        if (::mount("tmpfs", QFile::encodeName(volume).constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("cannot mount a tmpfs here (needs root)");
        // The guard unmounts even when a check below returns early, and MNT_DETACH lets that
        // succeed while something still holds the volume.
        const auto unmount =
            qScopeGuard([&] { ::umount2(QFile::encodeName(volume).constData(), MNT_DETACH); });
        QVERIFY(QDir().mkpath(volume + "/Ghi chú"));
        const QString path = volume + "/Ghi chú/a b.md";
        write(path, "on the volume");

        QCOMPARE(Trash::moveToTrash(path, nullptr), Trash::Outcome::Moved);
        // The volume's trash carries the user's id in its name, for example .Trash-1000 for user
        // 1000.
        const QString trash = volume + "/.Trash-" + QString::number(::getuid());
        const Record record = onlyRecord(trash);
        QCOMPARE(record.path(), QByteArray("Ghi chú/a b.md"));
        // The note must not have been carried over to the home trash on the other file system.
        QVERIFY(entries(homeTrash() + "/files").isEmpty());
        QVERIFY(restore(trash, record, QFile::encodeName(volume)));
        QCOMPARE(read(path), QByteArray("on the volume"));
    }
};

QUILLON_TEST_MAIN(TrashTest)
#include "TrashTest.moc"
