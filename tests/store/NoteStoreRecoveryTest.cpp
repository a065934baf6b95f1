// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"
#include "store/DurableWrite.h"

#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace StoreTest;

namespace {

const QString saveFailed = QStringLiteral("Không lưu được ghi chú: ");

QString recoveredMessage(const QString &folder)
{
    return QStringLiteral("Không lưu được một số ghi chú khi thoát. Nội dung đã được giữ trong: ") +
           folder;
}

// The texts of the recovery files (hidden marks left out), by file name.
QMap<QString, QString> recoveryFiles()
{
    QMap<QString, QString> texts;
    const QDir folder(NoteStore::recoveryFolder());
    for (const QString &name : folder.entryList(QDir::Files))
        texts.insert(name, readText(folder.filePath(name)));
    return texts;
}

} // namespace

class NoteStoreRecoveryTest : public QObject {
    Q_OBJECT

    // Puts the folder out of the way (or a file in its place) and back.
    static void moveAway(const QString &folder, bool fileInItsPlace)
    {
        QDir(folder + ".away").removeRecursively();
        QVERIFY(QDir().rename(folder, folder + ".away"));
        if (fileInItsPlace)
            writeText(folder, "in the way");
    }

private slots:
    void initTestCase() { useVietnamese(); }
    void init()
    {
        settings().clear();
        QDir(NoteStore::defaultFolder()).removeRecursively();
        QDir(NoteStore::recoveryFolder()).removeRecursively();
    }

    // The default folder is the app's own: when it vanished, the next save makes it again.
    void defaultFolderComesBack_data()
    {
        QTest::addColumn<bool>("fileInItsPlace");
        QTest::newRow("deleted") << false;
        QTest::newRow("replaced by a file, then that removed") << true;
    }

    void defaultFolderComesBack()
    {
        QFETCH(bool, fileInItsPlace);
        const QString folder = NoteStore::defaultFolder();
        QDir().mkpath(folder);
        writeText(folder + "/note.md", "start");
        NoteStore store(folder);
        QCOMPARE(store.folder(), folder);
        const QString path = folder + "/note.md";
        moveAway(folder, fileInItsPlace);

        store.update(path, "typed after");
        store.flush();
        if (fileInItsPlace) {
            QVERIFY(store.message() && store.message()->startsWith(saveFailed));
            QVERIFY(store.hasUnsavedText());
            store.clearMessage();
            QVERIFY(QFile::remove(folder));
            store.flush(); // the obstacle is gone: the retry succeeds
        }
        QVERIFY(!store.message());
        QVERIFY(!store.hasUnsavedText());
        QCOMPARE(readText(path), QStringLiteral("typed after"));
        QCOMPARE(store.create("new")->path.section(u'/', 0, -2), folder);
        QCOMPARE(folderEntries(folder).size(), 2);
    }

    // A folder the user chose is never made behind their back: the save fails, the text stays.
    void chosenFolderNotMadeAgain()
    {
        const QString folder = TestEnvironment::instance().makeFolder("chosen");
        writeText(folder + "/note.md", "start");
        auto store = openStore(folder);
        moveAway(folder, false);
        store->update(folder + "/note.md", "precious");
        store->flush();
        QVERIFY(store->message() && store->message()->startsWith(saveFailed));
        QVERIFY(!QFileInfo::exists(folder));
        store->refreshFromDisk();
        QCOMPARE(store->notes().first().text, QStringLiteral("precious"));
        QVERIFY(store->hasUnsavedText());
    }

    // At quit, text that cannot be saved goes to a recovery file named after its note, never
    // over an existing one; the next start says where it is, once.
    void quitKeepsUnsavedText()
    {
        const QString folder = TestEnvironment::instance().makeFolder("chosen");
        writeText(folder + "/note.md", "start");
        writeText(folder + "/other.md", "saved");
        const QString recovered = NoteStore::recoveryFolder();
        QDir().mkpath(recovered);
        writeText(recovered + "/note.md", "from an earlier run");
        {
            auto store = openStore(folder);
            moveAway(folder, true);
            store->update(folder + "/note.md", "typed, never saved");
            QVERIFY(store->keepUnsavedText());
            QVERIFY(store->keepUnsavedText()); // aboutToQuit after quit(): no second copy
            QVERIFY(QFile::remove(folder));
            QVERIFY(QDir().rename(folder + ".away", folder));
        }
        QCOMPARE(readText(recovered + "/note.md"), QStringLiteral("from an earlier run"));
        QCOMPARE(readText(recovered + "/note 2.md"), QStringLiteral("typed, never saved"));
        QCOMPARE(QDir(recovered).entryList({"*.md"}, QDir::Files).size(), 2);
        QCOMPARE(readText(folder + "/note.md"), QStringLiteral("start"));

        auto next = openStore(folder);
        QCOMPARE(next->message(), std::optional<QString>(recoveredMessage(recovered)));
        next.reset();
        auto third = openStore(folder);
        QVERIFY(!third->message());
    }

    // No recovery folder can be made: the quit says the text is lost, and the log says why.
    void quitWithNowhereToKeep()
    {
        const QString folder = TestEnvironment::instance().makeFolder("chosen");
        writeText(folder + "/note.md", "start");
        const QString stateBlock = QFileInfo(NoteStore::recoveryFolder()).path(); // .../quillon
        const QString dataBlock = TestEnvironment::instance().dataHome() + "/Quillon/recovered";
        QDir(stateBlock).removeRecursively();
        QDir(dataBlock).removeRecursively();
        QDir().mkpath(QFileInfo(stateBlock).path());
        QDir().mkpath(QFileInfo(dataBlock).path());
        writeText(stateBlock, "a file where the folder goes");
        writeText(dataBlock, "a file where the folder goes");
        const auto unblock = qScopeGuard([&] {
            QFile::remove(stateBlock);
            QFile::remove(dataBlock);
        });
        auto store = openStore(folder);
        moveAway(folder, true);
        store->update(folder + "/note.md", "typed, never saved");
        const QRegularExpression cannotMake("^cannot make the recovery folder ");
        QTest::ignoreMessage(QtWarningMsg, cannotMake);
        QTest::ignoreMessage(QtWarningMsg, cannotMake);
        QVERIFY(!store->keepUnsavedText());
        QVERIFY(store->message() && store->message()->startsWith(saveFailed));
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().rename(folder + ".away", folder));
    }

    // A save that fails puts the text into the recovery folder at once (the process may end
    // before any other save), a failing save of newer text puts that in the same file, and the
    // save that succeeds at last takes the file away: the next start tells of nothing.
    void failedSaveKeptAtOnce_data()
    {
        QTest::addColumn<bool>("fileInItsPlace");
        QTest::newRow("folder gone") << false;
        QTest::newRow("a file in the folder's place") << true;
    }

    void failedSaveKeptAtOnce()
    {
        QFETCH(bool, fileInItsPlace);
        const QString folder = TestEnvironment::instance().makeFolder("chosen");
        const QString path = folder + "/note.md";
        writeText(path, "start");
        const auto putBack = qScopeGuard([&folder] {
            if (QFileInfo::exists(folder + ".away")) {
                QFile::remove(folder);
                QVERIFY(QDir().rename(folder + ".away", folder));
            }
        });
        {
            auto store = openStore(folder);
            moveAway(folder, fileInItsPlace);
            store->update(path, "typed, save fails");
            store->flush();
            QVERIFY(store->message() && store->message()->startsWith(saveFailed));
            using Texts = QMap<QString, QString>;
            QCOMPARE(recoveryFiles(), (Texts{{"note.md", "typed, save fails"}}));

            store->update(path, "typed, save fails again");
            store->flush();
            QCOMPARE(recoveryFiles(), (Texts{{"note.md", "typed, save fails again"}}));

            if (fileInItsPlace)
                QVERIFY(QFile::remove(folder));
            QVERIFY(QDir().rename(folder + ".away", folder));
            store->flush();
            QVERIFY(!store->hasUnsavedText());
            QCOMPARE(recoveryFiles(), Texts());
        }
        QCOMPARE(readText(path), QStringLiteral("typed, save fails again"));
        QVERIFY(!openStore(folder)->message());
    }

    // A recovery file is as private as its note (0600 when the note file is gone), whatever the
    // process's umask.
    void recoveryFileTakesTheNotesMode_data()
    {
        QTest::addColumn<int>("noteMode");
        QTest::addColumn<int>("expected");
        QTest::newRow("0640") << 0640 << 0640;
        QTest::newRow("0600") << 0600 << 0600;
        QTest::newRow("0664") << 0664 << 0664;
        QTest::newRow("note file gone") << -1 << 0600;
    }

    void recoveryFileTakesTheNotesMode()
    {
        QFETCH(int, noteMode);
        QFETCH(int, expected);
        const QString folder = TestEnvironment::instance().makeFolder("chosen");
        const QString path = folder + "/note.md";
        writeText(path, "start");
        const mode_t umaskBefore = ::umask(022);
        const auto restore = qScopeGuard([umaskBefore] {
            ::umask(umaskBefore);
            DurableWrite::setWriteFunction({});
        });
        auto store = openStore(folder);
        if (noteMode < 0)
            QVERIFY(QFile::remove(path));
        else
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(noteMode)), 0);
        // The disk of the notes folder is full: every save fails while the note file stays as
        // it is; files elsewhere are written.
        const QString full = QFileInfo(folder).canonicalFilePath() + u'/';
        DurableWrite::setWriteFunction([full](int fd, const void *data, size_t size) -> ssize_t {
            if (QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd)).startsWith(full)) {
                errno = ENOSPC;
                return -1;
            }
            return ::write(fd, data, size);
        });
        store->update(path, "typed, disk full");
        QVERIFY(store->keepUnsavedText());
        const QString recovered = NoteStore::recoveryFolder() + "/note.md";
        QCOMPARE(readText(recovered), QStringLiteral("typed, disk full"));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(recovered).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), expected);
    }

    // Nothing to keep: no recovery file, no message at the next start.
    void quitWithEverythingSaved()
    {
        const QString folder = TestEnvironment::instance().makeFolder("chosen");
        writeText(folder + "/note.md", "start");
        {
            auto store = openStore(folder);
            store->update(folder + "/note.md", "saved at quit");
            QVERIFY(store->keepUnsavedText());
        }
        QCOMPARE(readText(folder + "/note.md"), QStringLiteral("saved at quit"));
        QVERIFY(!QFileInfo::exists(NoteStore::recoveryFolder()));
        QVERIFY(!openStore(folder)->message());
    }
};

QUILLON_TEST_MAIN(NoteStoreRecoveryTest)
#include "NoteStoreRecoveryTest.moc"
