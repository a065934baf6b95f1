// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"

#include <QDateTime>

#include <fcntl.h>
#include <sys/stat.h>

using namespace StoreTest;

namespace {

// Checks which leftover files a NoteStore removes while it loads a folder, and which it must leave
// alone. Each row of sweptAtLoad_data gives an entry's name, kind, age and fate; sweptAtLoad
// builds that entry beside an ordinary note, backdates it with setAge, opens the store and looks
// at what remains. The rows expect removal only for a regular file that is over a day old and
// named ".quillon-…" with the ending ".tmp".
enum class Kind { File, Folder, Link };

constexpr qint64 day = 24 * 60 * 60;

// Sets the times of path itself, also when it is a link.
void setAge(const QString &path, qint64 seconds)
{
    const qint64 when = QDateTime::currentSecsSinceEpoch() - seconds;
    const struct timespec times[2] = {{time_t(when), 0}, {time_t(when), 0}};
    // Without AT_SYMLINK_NOFOLLOW the link's target would be aged and the link itself stay new, so
    // the link row would pass merely because the link was young.
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        qFatal("cannot set the time of %s", qPrintable(path));
}

} // namespace
Q_DECLARE_METATYPE(Kind)

class StaleTemporaryFilesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useVietnamese(); }
    void init() { settings().clear(); }

    // What a save killed halfway left behind goes when the store first loads the folder; what
    // may still be another instance's save under way, or is no such file, stays.
    void sweptAtLoad_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("removed");

        QTest::newRow("old temporary file")
            << ".quillon-3f9a2c.tmp" << Kind::File << 2 * day << true;
        QTest::newRow("temporary file just over a day old")
            << ".quillon-3f9a2c.tmp" << Kind::File << day + 60 << true;
        // 86340 seconds old when set, so the row holds as long as the store loads within the next
        // 60 seconds.
        QTest::newRow("young temporary file")
            << ".quillon-3f9a2c.tmp" << Kind::File << day - 60 << false;
        QTest::newRow("old file, another name")
            << ".syncthing.note.md.tmp" << Kind::File << 2 * day << false;
        QTest::newRow("old file, not hidden")
            << "quillon-3f9a2c.tmp" << Kind::File << 2 * day << false;
        QTest::newRow("old file, other ending")
            << ".quillon-3f9a2c.tmp.md" << Kind::File << 2 * day << false;
        QTest::newRow("old folder of that name")
            << ".quillon-x.tmp" << Kind::Folder << 2 * day << false;
        QTest::newRow("old link of that name")
            << ".quillon-x.tmp" << Kind::Link << 2 * day << false;
    }

    void sweptAtLoad()
    {
        QFETCH(QString, name);
        QFETCH(Kind, kind);
        QFETCH(qint64, age);
        QFETCH(bool, removed);

        const QString folder = TestEnvironment::instance().makeFolder("stale");
        const QString elsewhere = TestEnvironment::instance().makeFolder("stale-elsewhere");
        writeText(folder + "/note.md", "kept");
        const QString path = folder + "/" + name;
        const QString linked = elsewhere + "/.quillon-y.tmp"; // what the link leads to
        switch (kind) {
        case Kind::File:
            writeText(path, "half a save");
            break;
        case Kind::Folder:
            // The inner folder makes a recursive removal visible in the last checks.
            QVERIFY(QDir().mkpath(path + "/inside"));
            break;
        case Kind::Link:
            writeText(linked, "theirs");
            // The target is old as well, so its age cannot be what spares it.
            setAge(linked, 2 * day);
            QVERIFY(QFile::link(linked, path));
            break;
        }
        // Comes after the entry is complete, because writing the file or adding "inside" would
        // renew its time.
        setAge(path, age);

        const std::unique_ptr<NoteStore> store = openStore(folder);
        // Whatever stays behind must not be listed as a note either, not even the hidden name
        // ending in ".md".
        QCOMPARE(store->notes().size(), 1);
        QCOMPARE(NoteFiles::exists(path), !removed);
        QCOMPARE(readText(folder + "/note.md"), QStringLiteral("kept"));
        if (kind == Kind::Folder)
            QVERIFY(QFileInfo(path + "/inside").isDir());
        if (kind == Kind::Link) {
            QVERIFY(QFileInfo(path).isSymLink());
            QCOMPARE(readText(linked), QStringLiteral("theirs"));
        }
    }
};

QUILLON_TEST_MAIN(StaleTemporaryFilesTest)
#include "StaleTemporaryFilesTest.moc"
