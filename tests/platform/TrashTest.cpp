// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>

#include <cerrno>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// init() deletes this folder with all it holds, so it must stay inside the test environment.
QString homeTrash()
{
    return TestEnvironment::instance().dataHome() + "/Trash";
}

// A failed QVERIFY2 leaves only this helper: the test is marked as failed, but its caller runs on.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Hidden and System bring in dot files and broken links, so leftovers of those kinds show up too.
// Subfolders are left out, and a missing folder gives an empty list.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The one record in `trash`/info: its file name (without .trashinfo) and its lines.
struct Record {
    QString name;
    QList<QByteArray> lines;
    // Takes the first Path line and undoes its percent encoding. The result stays raw bytes, as
    // file names are on Linux, so it can be compared and renamed without a conversion; it is empty
    // when there is no such line.
    QByteArray path() const
    {
        for (const QByteArray &line : lines)
            if (line.startsWith("Path="))
                return QByteArray::fromPercentEncoding(line.mid(5));
        return {};
    }
};

// The record info/<infoName> of `trash`.
Record recordAt(const QString &trash, const QString &infoName)
{
    QByteArray text = read(trash + "/info/" + infoName);
    // Without this the final line break would yield an extra empty line, and the tests count the
    // lines.
    if (text.endsWith('\n'))
        text.chop(1);
    // The name that is left is also the file's name in files/: "a 2.md.trashinfo" belongs to
    // files/a 2.md.
    return {infoName.chopped(int(qstrlen(".trashinfo"))), text.split('\n')};
}

// With no record or several it returns an empty one, so the checks on its lines or path fail in
// the test.
Record onlyRecord(const QString &trash)
{
    const QStringList names = entries(trash + "/info");
    if (names.size() != 1)
        return {};
    return recordAt(trash, names.first());
}

// "<prefix ASCII letters>ệệệ…" filled up with "x" to exactly `bytes` bytes in UTF-8, ".md"
// included.
QString longName(int bytes, int prefix)
{
    QString stem(prefix, u'a');
    // Three bytes are held back for ".md", and each ệ takes three. For 250 bytes without a prefix,
    // 82 of them make 246, one "x" makes 247, and the extension brings it to 250.
    while (stem.toUtf8().size() + 3 <= bytes - 3)
        stem += QStringLiteral("ệ");
    while (stem.toUtf8().size() < bytes - 3)
        stem += u'x';
    return stem + ".md";
}

// The names checked end in ASCII, so a character cut in half is followed by a byte that cannot
// continue it, which the decoder reports or replaces.
bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError() && !text.contains(QChar::ReplacementCharacter);
}

// Puts a trashed file back where its record says, as a file manager's Restore does.
bool restore(const QString &trash, const Record &record, const QByteArray &topdir = {})
{
    QByteArray original = record.path();
    // Records in a volume's trash hold paths relative to its top folder, so that folder has to be
    // put in front again.
    if (!topdir.isEmpty())
        original = topdir + '/' + original;
    const QByteArray trashed = QFile::encodeName(trash + "/files/" + record.name);
    // The record is removed only once the file is back. rename() works within one file system
    // only, which holds because a note goes to the trash of its own volume.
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
    // The name's bytes are percent-encoded, so the address is plain ASCII whatever the name holds.
    gio.start("dbus-run-session",
              {"--", "gio", "info", "-a", "trash::orig-path",
               "trash:///" + QString::fromLatin1(QFile::encodeName(name).toPercentEncoding())});
    // This answer is not empty, so the callers compare it and fail; an empty one would make them
    // skip the check.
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
        // Turns each four-character escape back into one byte: "Ch\xc3\xa0o" gives the UTF-8 bytes
        // of "Chào". The bound makes sure both hex digits are there, and adding 3 plus the loop's
        // own step passes the whole escape.
        for (qsizetype i = 0; i < value.size(); ++i) {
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
    // Runs before every test function and every data row, so each starts without a home trash.
    // onlyRecord() and the counts of entries depend on that.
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
        // The percent sign itself must be encoded: "%41" has to be stored as "%2541", or reading
        // the record back would turn it into "A".
        QTest::newRow("percent and hash") << "50% #1"
                                          << "%41 #x%.md";
        QTest::newRow("line break in name") << "Notes"
                                            << "first\nsecond.md";
        // Letters followed by separate combining marks must come back as the same bytes; a
        // composed form would name a different file.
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

        int error = 0;
        QCOMPARE(Trash::moveToTrash(path, &error), Trash::Outcome::Moved);
        QVERIFY(!QFile::exists(path));

        const Record record = onlyRecord(homeTrash());
        // The three are the header, Path and DeletionDate; a line break from the file name written
        // as it is would make a fourth.
        QCOMPARE(record.lines.size(), 3); // no raw line break inside a value
        QCOMPARE(record.lines.at(0), QByteArray("[Trash Info]"));
        QVERIFY(record.lines.at(2).startsWith("DeletionDate="));
        // Spaces and bytes outside ASCII have to be percent-encoded, so nothing but visible ASCII
        // may be left on the Path line.
        for (const char c : record.lines.at(1))
            QVERIFY2(c > 0x20 && c < 0x7f, record.lines.at(1).constData());
        QCOMPARE(record.path(), QFile::encodeName(path));
        QCOMPARE(read(homeTrash() + "/files/" + record.name), QByteArray("nội dung"));
        // A second reader checks the record, so a mistake shared by the writer and the decoding in
        // Record::path() would still show.
        const QByteArray gioSays = gioOriginalPath(record.name);
        if (!gioSays.isEmpty())
            QCOMPARE(gioSays, QFile::encodeName(path));

        QVERIFY(restore(homeTrash(), record));
        QCOMPARE(read(path), QByteArray("nội dung"));
    }

    void sameNameTwiceKeepsBoth()
    {
        const QString folder = TestEnvironment::instance().makeFolder("twice");
        // The first move frees the path, so the second file has the same original path and only
        // its name in the trash can differ.
        for (const QByteArray text : {"first", "second"}) {
            write(folder + "/a.md", text);
            QCOMPARE(Trash::moveToTrash(folder + "/a.md", nullptr), Trash::Outcome::Moved);
        }
        // The number goes before the extension, and files/ and info/ must agree on the name. "a
        // 2.md" sorts first because a space comes before a dot.
        QCOMPARE(entries(homeTrash() + "/files"), QStringList({"a 2.md", "a.md"}));
        QCOMPARE(entries(homeTrash() + "/info"),
                 QStringList({"a 2.md.trashinfo", "a.md.trashinfo"}));
        QCOMPARE(read(homeTrash() + "/files/a.md"), QByteArray("first"));
        QCOMPARE(read(homeTrash() + "/files/a 2.md"), QByteArray("second"));
    }

    // A name of up to NAME_MAX bytes goes to the trash as well: its names in files/ and info/
    // are shortened between two characters, its record holds the whole path.
    void longNameGoesToTrash_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("prefix");
        // ".trashinfo" adds ten bytes, so even a 250-byte name would need 260 in info/, above the
        // limit of 255. The prefix of the other rows shifts where the three-byte characters begin,
        // so a cut at a fixed byte would fall at another point within a character.
        QTest::newRow("250 bytes") << 250 << 0;
        QTest::newRow("250 bytes, a letter first") << 250 << 1;
        QTest::newRow("255 bytes") << 255 << 2;
    }

    void longNameGoesToTrash()
    {
        QFETCH(int, bytes);
        QFETCH(int, prefix);
        const QString folder = TestEnvironment::instance().makeFolder("long");
        const QString name = longName(bytes, prefix);
        QCOMPARE(QFile::encodeName(name).size(), bytes);
        const QString path = folder + "/" + name;

        // Twice, so that the second needs a numbered name of its own.
        QList<Record> records;
        for (const QByteArray text : {"first", "second"}) {
            write(path, text);
            int error = 0;
            QCOMPARE(Trash::moveToTrash(path, &error), Trash::Outcome::Moved);
            QVERIFY(!QFile::exists(path));
            const QStringList infos = entries(homeTrash() + "/info");
            QCOMPARE(infos.size(), records.size() + 1);
            // On the second round both records are listed, in an order that depends on the
            // shortened names. Only the one not seen before is added, so records.last() is the one
            // just made.
            for (const QString &info : infos) {
                const Record record = recordAt(homeTrash(), info);
                if (records.isEmpty() || record.name != records.first().name)
                    records.append(record);
            }
            QCOMPARE(records.size(), text == "first" ? 1 : 2);
            const Record &record = records.last();
            const QByteArray infoName = QFile::encodeName(record.name + ".trashinfo");
            QVERIFY2(infoName.size() <= 255, infoName.constData());
            QVERIFY2(isValidUtf8(infoName), infoName.toHex().constData());
            // The start of the name, then the number of the second, then the extension.
            const QRegularExpression shape(QStringLiteral("^(.+?)( 2)?\\.md$"));
            // The first group is lazy so that a trailing " 2" falls to the second group; a greedy
            // one would swallow it, and the number would go unnoticed.
            const QRegularExpressionMatch parts = shape.match(record.name);
            QVERIFY2(parts.hasMatch(), qPrintable(record.name));
            QVERIFY2(name.startsWith(parts.captured(1)), qPrintable(record.name));
            QCOMPARE(parts.hasCaptured(2), text == "second");
            QCOMPARE(record.path(), QFile::encodeName(path));
            QCOMPARE(read(homeTrash() + "/files/" + record.name), text);
            const QByteArray gioSays = gioOriginalPath(record.name);
            if (!gioSays.isEmpty())
                QCOMPARE(gioSays, QFile::encodeName(path));
        }
        // Both files have left the path by now, so it is free for the first one to return to.
        QVERIFY(restore(homeTrash(), records.first()));
        QCOMPARE(read(path), QByteArray("first"));
    }

    // A trash whose info folder cannot be written (here a file stands in its place) fails at
    // once and leaves the note where it was.
    void unwritableInfoFolderFailsAtOnce()
    {
        const QString folder = TestEnvironment::instance().makeFolder("blocked");
        write(folder + "/a.md", "text");
        QVERIFY(QDir().mkpath(homeTrash() + "/files"));
        // With a plain file in its place, nothing can be created beneath info, which the system
        // reports as ENOTDIR.
        write(homeTrash() + "/info", "not a folder");

        int error = 0;
        QCOMPARE(Trash::moveToTrash(folder + "/a.md", &error), Trash::Outcome::Failed);
        QCOMPARE(error, ENOTDIR);
        QCOMPARE(read(folder + "/a.md"), QByteArray("text"));
        // The attempt must not leave anything in files/ that has no record.
        QVERIFY(entries(homeTrash() + "/files").isEmpty());
    }

    void missingFileFails()
    {
        int error = 0;
        QCOMPARE(Trash::moveToTrash(TestEnvironment::instance().root() + "/nothing.md", &error),
                 Trash::Outcome::Failed);
        // The caller gets the system's own error code, here for a file that does not exist.
        QCOMPARE(error, ENOENT);
    }

    // A note on another file system goes to that volume's own trash, its record relative to the
    // volume's top folder.
    void otherVolumeUsesItsOwnTrash()
    {
        const QString volume = TestEnvironment::instance().makeFolder("volume");
        // A mounted tmpfs is a file system of its own even inside the test folder, so a plain
        // rename into the home trash cannot work from here.
        if (::mount("tmpfs", QFile::encodeName(volume).constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("cannot mount a tmpfs here (needs root)");
        // Set up only after the mount succeeded, it also runs when a check below returns early.
        // MNT_DETACH takes the volume away even if something still uses it.
        const auto unmount =
            qScopeGuard([&] { ::umount2(QFile::encodeName(volume).constData(), MNT_DETACH); });
        QVERIFY(QDir().mkpath(volume + "/Ghi chú"));
        const QString path = volume + "/Ghi chú/a b.md";
        write(path, "on the volume");

        QCOMPARE(Trash::moveToTrash(path, nullptr), Trash::Outcome::Moved);
        // The trash sits in the volume's top folder, with the user's id in its name.
        const QString trash = volume + "/.Trash-" + QString::number(::getuid());
        const Record record = onlyRecord(trash);
        QCOMPARE(record.path(), QByteArray("Ghi chú/a b.md"));
        // The note must not have been copied to the home trash; a files folder that was never made
        // counts as empty too.
        QVERIFY(entries(homeTrash() + "/files").isEmpty());
        QVERIFY(restore(trash, record, QFile::encodeName(volume)));
        QCOMPARE(read(path), QByteArray("on the volume"));
    }
};

QUILLON_TEST_MAIN(TrashTest)
#include "TrashTest.moc"
