// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"
#include "store/DurableWrite.h"
#include "store/NoteFiles.h"

#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

using namespace StoreTest;

namespace {

const QString conflictMessage = QStringLiteral(
    "Ghi chú “%1” vừa bị sửa ở nơi khác (dịch vụ đồng bộ hoặc trình soạn thảo khác). Để không "
    "mất chữ, Quillon lưu bản bạn đang gõ thành một ghi chú mới.");
const QString theirsKeptMessage = QStringLiteral(
    "Ghi chú “%1” vừa bị sửa ở nơi khác (dịch vụ đồng bộ hoặc trình soạn thảo khác). Ghi chú "
    "vẫn giữ bản bạn đang gõ; bản sửa ở nơi khác được lưu thành một ghi chú mới.");

// The system's reason, as the Vietnamese interface says it.
QString noSpace()
{
    return QStringLiteral("ổ đĩa đã hết chỗ trống");
}

// Every write of note bytes fails with ENOSPC once `budget` bytes went through.
void runOutOfSpaceAfter(qint64 budget)
{
    auto left = std::make_shared<qint64>(budget);
    DurableWrite::setWriteFunction([left](int fd, const void *data, size_t size) -> ssize_t {
        if (*left <= 0) {
            errno = ENOSPC;
            return -1;
        }
        const ssize_t done = ::write(fd, data, std::min<size_t>(size, size_t(*left)));
        if (done > 0)
            *left -= done;
        return done;
    });
}

// The texts of every .md file in folder, sorted.
QStringList texts(const QString &folder)
{
    QStringList found;
    for (const QString &name : QDir(folder).entryList({"*.md"}, QDir::Files))
        found.append(readText(folder + "/" + name));
    found.sort();
    return found;
}

// A small tmpfs mounted at a folder below the test home, filled up on demand.
class SmallDisk {
public:
    explicit SmallDisk(const QString &folder)
        : m_folder(folder)
    {
        m_mounted =
            ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=256k") == 0;
        m_error = std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QByteArray error() const { return m_error; }
    QString filler() const { return m_folder + "/filler.bin"; }

    // Writes a filler file until the file system refuses another byte.
    void fill()
    {
        QFile file(filler());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            qFatal("cannot open the filler");
        const QByteArray page(4096, 'x');
        while (file.write(page) == page.size()) {}
        while (file.write("x", 1) == 1) {}
    }
    void makeRoom() { QFile::remove(filler()); }

private:
    QString m_folder;
    bool m_mounted = false;
    QByteArray m_error;
};

} // namespace

class NoteStoreDurabilityTest : public QObject {
    Q_OBJECT

    QString m_folder;
    std::unique_ptr<NoteStore> m_store;

    QString filePath(const QString &name) const { return m_folder + "/" + name; }

    void openWith(const QString &folder, const QString &text)
    {
        m_store.reset();
        m_folder = folder;
        writeText(filePath("note.md"), text);
        setModified(filePath("note.md"), 1700000000);
        m_store = openStore(m_folder);
    }

private slots:
    void initTestCase() { useVietnamese(); }
    void init() { settings().clear(); }
    void cleanup()
    {
        m_store.reset();
        DurableWrite::setWriteFunction({});
        DurableWrite::setBeforePublishHook({});
        DurableWrite::setRenameFlagsUnsupported(false);
        DurableWrite::setSwapBackFails(false);
    }

    // A save that runs out of space keeps the old file whole and the new text in memory, says
    // why, leaves no temporary file, and succeeds on the next try once there is room.
    void saveOutOfSpace_data()
    {
        QTest::addColumn<qint64>("budget");
        QTest::newRow("no byte fits") << qint64(0);
        QTest::newRow("part of the text fits") << qint64(5);
    }

    void saveOutOfSpace()
    {
        QFETCH(qint64, budget);
        openWith(TestEnvironment::instance().makeFolder("durable"), "old version");
        const QString path = filePath("note.md");
        runOutOfSpaceAfter(budget);
        m_store->update(path, "new text that does not fit");
        m_store->flush();

        QCOMPARE(m_store->message(),
                 std::optional<QString>("Không lưu được ghi chú: " + noSpace()));
        QCOMPARE(readText(path), QStringLiteral("old version"));
        QCOMPARE(folderEntries(m_folder), QStringList{"note.md"});
        QCOMPARE(m_store->notes().first().text, QStringLiteral("new text that does not fit"));
        QVERIFY(m_store->hasUnsavedText());

        DurableWrite::setWriteFunction({});
        m_store->clearMessage();
        m_store->flush(); // tried again without a new keystroke
        QCOMPARE(readText(path), QStringLiteral("new text that does not fit"));
        QVERIFY(!m_store->hasUnsavedText());
        QVERIFY(!m_store->message());
    }

    // A failed create leaves no file behind, so the retry neither finds an "outside change" of
    // its own making nor makes conflict copies.
    void createOutOfSpaceLeavesNothing()
    {
        openWith(TestEnvironment::instance().makeFolder("durable"), "old");
        runOutOfSpaceAfter(0);
        const Note note = m_store->create("typed on a full disk").value();
        QCOMPARE(m_store->message(),
                 std::optional<QString>("Không tạo được ghi chú: " + noSpace()));
        QCOMPARE(folderEntries(m_folder), QStringList{"note.md"});

        DurableWrite::setWriteFunction({});
        m_store->clearMessage();
        m_store->flush();
        QVERIFY(!m_store->message());
        QCOMPARE(readText(note.path), QStringLiteral("typed on a full disk"));
        QCOMPARE(folderEntries(m_folder).size(), 2);
        QCOMPARE(m_store->selectedID(), std::optional<QString>(note.path));
    }

    // A conflict copy that cannot be written is tried once: no pile of empty copies.
    void conflictCopyOutOfSpace()
    {
        openWith(TestEnvironment::instance().makeFolder("durable"), "old");
        const QString path = filePath("note.md");
        m_store->update(path, "mine");
        writeText(path, "theirs");
        runOutOfSpaceAfter(0);
        m_store->flush();
        QCOMPARE(m_store->message(),
                 std::optional<QString>("Không lưu được ghi chú: " + noSpace()));
        QCOMPARE(folderEntries(m_folder), QStringList{"note.md"});
        QCOMPARE(readText(path), QStringLiteral("theirs"));

        DurableWrite::setWriteFunction({});
        m_store->clearMessage();
        m_store->flush();
        QCOMPARE(texts(m_folder), (QStringList{"mine", "theirs"}));
        QCOMPARE(m_store->message(), std::optional<QString>(conflictMessage.arg("mine")));
    }

    // The same on a real full file system (a small tmpfs), where Qt's own save used to put an
    // empty file in place of the note.
    void realFullDisk()
    {
        const QString folder = TestEnvironment::instance().makeFolder("tmpfs");
        SmallDisk disk(folder);
        if (!disk.mounted())
            QSKIP(qPrintable("cannot mount a tmpfs here: " + disk.error()));
        openWith(folder, "old version");
        const QString path = filePath("note.md");
        disk.fill();

        m_store->update(path, "short new text");
        m_store->flush();
        QCOMPARE(m_store->message(),
                 std::optional<QString>("Không lưu được ghi chú: " + noSpace()));
        QCOMPARE(readText(path), QStringLiteral("old version"));
        m_store->clearMessage();
        const Note created = m_store->create("created on a full disk").value();
        QVERIFY(m_store->message());
        QCOMPARE(folderEntries(folder), (QStringList{"filler.bin", "note.md"}));

        disk.makeRoom();
        m_store->clearMessage();
        m_store->flush();
        QVERIFY(!m_store->message());
        QCOMPARE(readText(path), QStringLiteral("short new text"));
        QCOMPARE(readText(created.path), QStringLiteral("created on a full disk"));
        QCOMPARE(folderEntries(folder).size(), 2);
        m_store.reset();
    }

    // A file system that reports success but keeps something else: the save counts as failed,
    // the text stays in memory, and the retry keeps both versions.
    void readBackDiffers()
    {
        openWith(TestEnvironment::instance().makeFolder("durable"), "old");
        const QString path = filePath("note.md");
        bool truncated = false;
        NoteFiles::setAfterWriteHook([&](const QString &written) {
            if (!truncated && written == path)
                truncated = QFile::resize(written, 2);
        });
        const auto clearHook = qScopeGuard([] { NoteFiles::setAfterWriteHook({}); });
        m_store->update(path, "mine");
        m_store->flush();
        QVERIFY(truncated);
        QCOMPARE(m_store->message(),
                 std::optional<QString>(
                     "Không lưu được ghi chú: file đọc lại không giống nội dung vừa ghi"));
        QVERIFY(m_store->hasUnsavedText());
        m_store->flush();
        QVERIFY(!m_store->hasUnsavedText());
        QCOMPARE(texts(m_folder), (QStringList{"mi", "mine"}));
    }

    // Across volumes a move copies: names kept by their bytes, times kept, sources gone.
    void moveToAnotherVolume()
    {
        const QString target = TestEnvironment::instance().makeFolder("tmpfs");
        SmallDisk disk(target);
        if (!disk.mounted())
            QSKIP(qPrintable("cannot mount a tmpfs here: " + disk.error()));
        openWith(TestEnvironment::instance().makeFolder("durable"), "moved across");
        const QByteArray raw = QFile::encodeName(m_folder) + "/raw\xff.md";
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "plain", 5), ssize_t(5));
        ::close(fd);
        m_store->reload();
        QCOMPARE(StoreTest::moveRefusal(*m_store, target), std::nullopt);

        QCOMPARE(readText(target + "/note.md"), QStringLiteral("moved across"));
        QCOMPARE(modifiedOf(target + "/note.md").tv_sec, time_t(1700000000));
        QCOMPARE(DurableWrite::readAll(QFile::encodeName(target) + "/raw\xff.md"),
                 std::optional<QByteArray>("plain"));
        QCOMPARE(folderEntries(m_folder), QStringList{});
        QVERIFY(!NoteFiles::exists(raw));
        m_store.reset();
    }

    // Another program writes the note file at the last moment before the save is published.
    void racingWriter_data()
    {
        QTest::addColumn<bool>("absent");       // the note file is gone before the save looks
        QTest::addColumn<QString>("theirs");    // what the other program writes
        QTest::addColumn<bool>("byRename");     // a new file renamed over, or rewritten in place
        QTest::addColumn<bool>("noFlags");      // a file system without the renameat2 flags
        QTest::addColumn<QStringList>("files"); // the texts of the .md files afterwards
        QTest::addColumn<bool>("conflict");

        QTest::newRow("absent, then created")
            << true << "theirs" << false << false << QStringList{"mine", "theirs"} << true;
        QTest::newRow("present, then rewritten")
            << false << "theirs" << false << false << QStringList{"mine", "theirs"} << true;
        QTest::newRow("present, then replaced")
            << false << "theirs" << true << false << QStringList{"mine", "theirs"} << true;
        QTest::newRow("present, rewritten with what the store knew")
            << false << "start" << false << false << QStringList{"mine"} << false;
        QTest::newRow("absent, then created, without renameat2 flags")
            << true << "theirs" << false << true << QStringList{"mine", "theirs"} << true;
        QTest::newRow("nobody else, without renameat2 flags")
            << false << QString() << false << true << QStringList{"mine"} << false;
    }

    void racingWriter()
    {
        QFETCH(bool, absent);
        QFETCH(QString, theirs);
        QFETCH(bool, byRename);
        QFETCH(bool, noFlags);
        openWith(TestEnvironment::instance().makeFolder("race"), "start");
        const QString path = filePath("note.md");
        if (absent) {
            // Gone, and a save failed since (a folder in its place): the next save makes the
            // file anew under its name, and never over one that appears meanwhile.
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkdir(path));
            m_store->update(path, "failed");
            m_store->flush();
            QVERIFY(m_store->hasUnsavedText());
            m_store->clearMessage();
            QVERIFY(QDir().rmdir(path));
        }
        DurableWrite::setRenameFlagsUnsupported(noFlags);
        bool wrote = false;
        DurableWrite::setBeforePublishHook([&](const QString &target) {
            if (wrote || target != path || theirs.isEmpty())
                return;
            wrote = true;
            if (byRename) {
                writeText(path + ".new", theirs);
                QVERIFY(QFile::rename(path + ".new", path) ||
                        (QFile::remove(path) && QFile::rename(path + ".new", path)));
            } else {
                writeText(path, theirs);
            }
        });
        m_store->update(path, "mine");
        m_store->flush();
        QCOMPARE(wrote, !theirs.isEmpty());

        QTEST(texts(m_folder), "files");
        QFETCH(bool, conflict);
        if (!conflict) {
            QCOMPARE(readText(path), QStringLiteral("mine"));
            QVERIFY(!m_store->message());
            QVERIFY(!m_store->hasUnsavedText());
            return;
        }
        // Reported like any conflict: the other version stays the note, the user's text is
        // the selected copy.
        QCOMPARE(readText(path), theirs);
        const QString copy = filePath("note (xung đột).md");
        QCOMPARE(readText(copy), QStringLiteral("mine"));
        QCOMPARE(m_store->selectedID(), std::optional<QString>(copy));
        QCOMPARE(find(*m_store, path)->text, theirs);
        QCOMPARE(m_store->message(), std::optional<QString>(conflictMessage.arg("mine")));
        QCOMPARE(folderEntries(m_folder), (QStringList{"note (xung đột).md", "note.md"}));
    }

    // The racing writer's version is swapped out by the publish and cannot be put back: the
    // user's text stays the note, the other version becomes the copy, and the message says so.
    void racingWriterKeptAsCopy()
    {
        openWith(TestEnvironment::instance().makeFolder("race-kept"), "start");
        const QString path = filePath("note.md");
        DurableWrite::setSwapBackFails(true);
        bool wrote = false;
        DurableWrite::setBeforePublishHook([&](const QString &target) {
            if (!wrote && target == path) {
                wrote = true;
                writeText(path, "theirs");
            }
        });
        m_store->update(path, "mine");
        m_store->flush();
        QVERIFY(wrote);

        QCOMPARE(folderEntries(m_folder), (QStringList{"note (xung đột).md", "note.md"}));
        QCOMPARE(readText(path), QStringLiteral("mine"));
        QCOMPARE(readText(filePath("note (xung đột).md")), QStringLiteral("theirs"));
        QCOMPARE(m_store->message(), std::optional<QString>(theirsKeptMessage.arg("mine")));
        QCOMPARE(find(*m_store, path)->text, QStringLiteral("mine"));
        QCOMPARE(m_store->selectedID(), std::optional<QString>(path));
        QVERIFY(!m_store->hasUnsavedText());
    }
};

QUILLON_TEST_MAIN(NoteStoreDurabilityTest)
#include "NoteStoreDurabilityTest.moc"
