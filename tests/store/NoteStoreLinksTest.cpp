// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"
#include "store/DurableWrite.h"

#include <QProcess>

#include <atomic>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace StoreTest;

namespace {

const QString conflictMessage = QStringLiteral(
    "Ghi chú “%1” vừa bị sửa ở nơi khác (dịch vụ đồng bộ hoặc trình soạn thảo khác). Để không "
    "mất chữ, Quillon lưu bản bạn đang gõ thành một ghi chú mới.");

// Another program replaces the note by a symbolic link, as anyone who can write into a shared
// or synced folder can.
void linkInPlace(const QString &target, const QString &path)
{
    QProcess ln;
    ln.start(QStringLiteral("ln"), {QStringLiteral("-sfn"), target, path});
    if (!ln.waitForFinished() || ln.exitCode() != 0)
        qFatal("ln -sfn failed: %s", ln.readAllStandardError().constData());
}

// What a symbolic link holds, as written; empty when path is no link.
QString linkTextOf(const QString &path)
{
    char buffer[4096];
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return size < 0 ? QString() : QFile::decodeName(QByteArray(buffer, size));
}

} // namespace

class NoteStoreLinksTest : public QObject {
    Q_OBJECT

    QString m_base;
    std::unique_ptr<NoteStore> m_store;

private slots:
    void initTestCase() { useVietnamese(); }
    void init() { settings().clear(); }
    void cleanup()
    {
        m_store.reset();
        DurableWrite::setBeforePublishHook({});
    }

    // The note is swapped for a link while its text waits to be saved. Only a link to an
    // existing regular file in the notes folder is written through; any other is treated like
    // a file another program changed: the text goes to a copy in the folder, and the link and
    // whatever it leads to stay as they were.
    void swappedForALink_data()
    {
        QTest::addColumn<QString>("target");     // %1: the test's base folder
        QTest::addColumn<bool>("folderViaLink"); // the store opens the folder through a link
        QTest::addColumn<bool>("atPublish");     // swapped between the save's look and its publish
        QTest::addColumn<bool>("writesThrough");

        QTest::newRow("dangling, out of the folder")
            << "%1/notes-elsewhere/planted.desktop" << false << false << false;
        QTest::newRow("dangling, relative through ..")
            << "../notes-elsewhere/planted.desktop" << false << false << false;
        QTest::newRow("file out of the folder")
            << "%1/notes-elsewhere/theirs.md" << false << false << false;
        QTest::newRow("file out of the folder, relative through ..")
            << "../notes-elsewhere/theirs.md" << false << false << false;
        QTest::newRow("pipe out of the folder")
            << "%1/notes-elsewhere/pipe" << false << false << false;
        QTest::newRow("folder in the folder") << "%1/notes/sub" << false << false << false;
        QTest::newRow("dangling, in the folder") << "%1/notes/gone.md" << false << false << false;
        QTest::newRow("dangling, out of the folder, just before the publish")
            << "%1/notes-elsewhere/planted.desktop" << false << true << false;
        QTest::newRow("file in the folder") << "other.md" << false << false << true;
        QTest::newRow("file in the folder, through ..")
            << "../notes/other.md" << false << false << true;
        QTest::newRow("file in the folder, the folder opened through a link")
            << "%1/notes/other.md" << true << false << true;
    }

    void swappedForALink()
    {
        QFETCH(QString, target);
        QFETCH(bool, folderViaLink);
        QFETCH(bool, atPublish);
        QFETCH(bool, writesThrough);

        m_base = TestEnvironment::instance().makeFolder("links");
        const QString notes = m_base + "/notes";
        const QString elsewhere = m_base + "/notes-elsewhere"; // shares the folder's prefix
        QVERIFY(QDir().mkpath(notes + "/sub"));
        QVERIFY(QDir().mkpath(elsewhere));
        // Holding what the store knows of the note, so that only the link can stop the save.
        writeText(elsewhere + "/theirs.md", "start");
        QCOMPARE(::mkfifo(QFile::encodeName(elsewhere + "/pipe").constData(), 0644), 0);
        writeText(notes + "/note.md", "start");
        setModified(notes + "/note.md", 1700000000);
        writeText(notes + "/other.md", "start"); // what the store knows: written through as is
        setModified(notes + "/other.md", 1700000000);
        QVERIFY(QFile::link(notes, m_base + "/via"));
        const QStringList outsideBefore = folderEntries(elsewhere);

        const QString folder = folderViaLink ? m_base + "/via" : notes;
        const QString path = folder + "/note.md";
        target.replace(QStringLiteral("%1"), m_base);
        m_store = openStore(folder);
        m_store->update(path, "mine");
        if (atPublish) {
            auto swapped = std::make_shared<std::atomic<bool>>(false);
            DurableWrite::setBeforePublishHook([=](const QString &) {
                if (!swapped->exchange(true))
                    linkInPlace(target, path);
            });
        } else {
            linkInPlace(target, path);
        }
        m_store->flush();

        // Nothing out of the folder was made or changed, and the link is still there as it was.
        QCOMPARE(folderEntries(elsewhere), outsideBefore);
        QCOMPARE(readText(elsewhere + "/theirs.md"), QStringLiteral("start"));
        QCOMPARE(linkTextOf(path), target);
        QVERIFY(QFileInfo(notes + "/sub").isDir());
        const QStringList hidden =
            QDir(notes).entryList({".quillon-*"}, QDir::Hidden | QDir::Files);
        QCOMPARE(hidden, QStringList());

        if (writesThrough) {
            QCOMPARE(readText(notes + "/other.md"), QStringLiteral("mine"));
            QCOMPARE(m_store->message(), std::nullopt);
            const Note *note = find(*m_store, path);
            QVERIFY(note);
            QCOMPARE(note->diskText, QStringLiteral("mine"));
            QCOMPARE(folderEntries(notes), (QStringList{"note.md", "other.md", "sub"}));
            return;
        }
        QCOMPARE(readText(notes + "/other.md"), QStringLiteral("start"));
        const std::optional<QString> copy = m_store->selectedID();
        QVERIFY(copy && *copy != path);
        QCOMPARE(QFileInfo(*copy).absolutePath(), QFileInfo(path).absolutePath());
        QVERIFY(!QFileInfo(*copy).isSymLink());
        QCOMPARE(readText(*copy), QStringLiteral("mine"));
        QCOMPARE(m_store->message(), std::optional<QString>(conflictMessage.arg("mine")));
        QCOMPARE(folderEntries(notes).size(), 4); // note.md, other.md, sub and the copy
    }
};

QUILLON_TEST_MAIN(NoteStoreLinksTest)
#include "NoteStoreLinksTest.moc"
