// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

using namespace StoreTest;

namespace {

// The byte 0xFF has no character, so the message shows U+FFFD in its place. The count is 1 because
// the .txt file and the hidden file made in init() are not notes.
const QString oneUnreadable = QStringLiteral(
    "1 file .md không đọc được (không phải UTF-8) nên không hiện trong danh sách. File vẫn nằm "
    "nguyên trong thư mục. Tên file: bad\uFFFD.md.");

// A file named by raw bytes, which need not be valid UTF-8.
void writeRaw(const QByteArray &path, const QByteArray &bytes)
{
    // Plain system calls take the name as bytes. A QString could not carry the byte 0xFF through
    // to the file system unchanged.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

// Gives a marker for a file that cannot be opened, so that a comparison shows it as missing and
// not as empty. At most 256 bytes are read, which is enough for the short texts used here.
QByteArray readRaw(const QByteArray &path)
{
    QByteArray bytes(256, '\0');
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    const ssize_t got = ::read(fd, bytes.data(), size_t(bytes.size()));
    ::close(fd);
    return bytes.left(got);
}

bool existsRaw(const QByteArray &path)
{
    return ::access(path.constData(), F_OK) == 0;
}

// Qt cannot remove what it cannot list: the files of a folder, by their bytes.
void removeFiles(const QString &folder)
{
    const QByteArray raw = QFile::encodeName(folder);
    if (DIR *dir = ::opendir(raw.constData())) {
        // The listing also gives "." and "..", on which unlink fails without effect. The folder
        // itself stays, so the target made once in initTestCase() serves all the tests.
        while (const struct dirent *entry = ::readdir(dir))
            ::unlink((raw + '/' + entry->d_name).constData());
        ::closedir(dir);
    }
}

// Lies inside the home folder because a move accepts targets there. The tests share it, so
// cleanup() has to empty it after each one.
QString targetFolder()
{
    return TestEnvironment::instance().home() + "/raw target";
}

} // namespace

// Names that are not valid UTF-8 (byte 0xFF) are skipped by Qt's own listing.
class NoteStoreRawNamesTest : public QObject {
    Q_OBJECT

    QString m_folder;
    QByteArray m_raw; // the folder in bytes

    QByteArray raw(const QByteArray &name) const { return m_raw + '/' + name; }

private slots:
    void initTestCase()
    {
        useVietnamese();
        QDir().mkpath(targetFolder());
    }
    void cleanup()
    {
        removeFiles(m_folder);
        removeFiles(targetFolder());
    }

    void init()
    {
        settings().clear();
        m_folder = TestEnvironment::instance().makeFolder("raw");
        m_raw = QFile::encodeName(m_folder);
        writeText(m_folder + "/good.md", "good");
        // The escape ends at the dot, which is not a hex digit, so the name is "bad", the single
        // byte 0xFF and ".md".
        writeRaw(raw("bad\xff.md"), "text under a name that is not UTF-8");
        writeRaw(raw("other\xff.txt"), "not a note");
        writeRaw(raw(".hidden\xff.md"), "hidden");
    }

    void announcedAsUnreadable()
    {
        auto store = openStore(m_folder);
        QCOMPARE(fileNames(store->notes()), QStringList{"good.md"});
        // The store keeps the full path in bytes; a path turned into text could no longer be used
        // to reach the file.
        QCOMPARE(store->undecodable(), QList<QByteArray>{raw("bad\xff.md")});
        QCOMPARE(store->message(), std::optional<QString>(oneUnreadable));
        store->clearMessage();
        store->reload(); // announced once
        QVERIFY(!store->message());
    }

    void movedByItsBytes_data()
    {
        QTest::addColumn<bool>("clash");
        QTest::newRow("free name") << false;
        QTest::newRow("name taken in the target") << true;
    }

    void movedByItsBytes()
    {
        QFETCH(bool, clash);
        const QString target = targetFolder();
        const QByteArray rawTarget = QFile::encodeName(target);
        if (clash)
            writeRaw(rawTarget + "/bad\xff.md", "already there");
        auto store = openStore(m_folder);
        QCOMPARE(StoreTest::moveRefusal(*store, target), std::nullopt);

        // The number goes between the raw bytes and the extension, and the byte 0xFF is kept as it
        // is, not replaced.
        const QByteArray moved = rawTarget + (clash ? "/bad\xff 2.md" : "/bad\xff.md");
        QCOMPARE(readRaw(moved), QByteArray("text under a name that is not UTF-8"));
        QVERIFY(!existsRaw(raw("bad\xff.md")));
        if (clash)
            QCOMPARE(readRaw(rawTarget + "/bad\xff.md"), QByteArray("already there"));
        QCOMPARE(readText(target + "/good.md"), QStringLiteral("good"));
        // Files that are not notes stay behind.
        QVERIFY(existsRaw(raw("other\xff.txt")));
        QVERIFY(existsRaw(raw(".hidden\xff.md")));
        // The store now reads the target, so in the clash case it also counts the file that was
        // there before: two names, otherwise one.
        QCOMPARE(store->undecodable().size(), clash ? 2 : 1);
    }

    // All or nothing: a file with a raw name that was moved goes back by its bytes.
    void failedMoveTakesEverythingBack()
    {
        const QString target = targetFolder();
        // A second name that is not UTF-8, differing only in its last byte before the extension,
        // so one such file can fail while the other has to survive.
        writeRaw(raw("bad\xfe.md"), "moved first");
        auto store = openStore(m_folder);
        QCOMPARE(store->undecodable().size(), 2);
        // The store has already listed this file, so the move still tries it and fails there.
        QVERIFY(::unlink(raw("bad\xff.md").constData()) == 0); // gone before its turn
        const std::optional<QString> failure = StoreTest::moveRefusal(*store, target);
        QVERIFY(failure);
        // Compared only up to "bad", since the byte after it has no character of its own.
        QVERIFY2(failure->startsWith(QStringLiteral("Chưa đổi thư mục. Ghi chú vẫn ở thư mục cũ.\n"
                                                    "Không chuyển được “bad")),
                 qPrintable(*failure));
        QCOMPARE(readText(m_folder + "/good.md"), QStringLiteral("good"));
        QVERIFY(!QFileInfo::exists(target + "/good.md"));
        // Read by its bytes, which shows that the old name came back exactly and not with a
        // replacement character.
        QCOMPARE(readRaw(raw("bad\xfe.md")), QByteArray("moved first"));
        QCOMPARE(folderEntries(target), QStringList{});
        QCOMPARE(store->folder(), m_folder);
    }
};

QUILLON_TEST_MAIN(NoteStoreRawNamesTest)
#include "NoteStoreRawNamesTest.moc"
