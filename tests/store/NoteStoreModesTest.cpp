// SPDX-License-Identifier: GPL-3.0-or-later
#include "LocalTestUser.h"
#include "StoreTestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace StoreTest;

namespace {

// In these tests %1 becomes "mine", the text whose save was refused.
const QString conflictMessage = QStringLiteral(
    "Ghi chú “%1” vừa bị sửa ở nơi khác (dịch vụ đồng bộ hoặc trình soạn thảo khác). Để không "
    "mất chữ, Quillon lưu bản bạn đang gõ thành một ghi chú mới.");

// This account serves both as the owner of a note that is not ours and as the one watching the
// folder.
const QString watcherUser = QStringLiteral("quillontestwatch");

// lstat looks at a link itself, not its target. A failure ends the whole run, so callers need not
// check the result.
struct stat statOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        qFatal("cannot look at %s", qPrintable(path));
    return info;
}

// The mask drops the file type and keeps the permissions with the setuid, setgid and sticky bits:
// 0100600 becomes 0600.
mode_t modeOf(const QString &path)
{
    return statOf(path).st_mode & 07777;
}

// A tmpfs mounted on a folder for the time of a test: another file system to move notes to.
class OtherVolume {
public:
    // Mounting needs privileges the test may lack, so failure is recorded rather than fatal. errno
    // is read straight after the call; the error text means something only when mounted() is
    // false.
    explicit OtherVolume(const QString &folder)
        : m_folder(QFile::encodeName(folder))
    {
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, "size=1m") == 0;
        m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~OtherVolume()
    {
        // MNT_DETACH takes the mount out of the tree even if something on it is still open, so a
        // test that ends early does not leave it behind.
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    QString m_error;
};

} // namespace

// These tests give a note certain permissions or another owner, let the store save or move it, and
// look at the resulting files with lstat. The private base supplies the folder and the store that
// openWith() sets up. The umask and the second user are shared by the whole run, and tests that
// need that user or a mount skip themselves where these cannot be had.
class NoteStoreModesTest : public QObject, private OneNoteFolder {
    Q_OBJECT

    mode_t m_umask = 0;
    std::unique_ptr<LocalTestUser> m_user;

    // With umask 022 a file created as 0666 comes out as 0644. The rows 0600 and 0640 therefore
    // fail if a save leaves the default permissions in place.
    static void modeTable()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("0600") << 0600;
        QTest::newRow("0640") << 0640;
        QTest::newRow("0644") << 0644;
    }

    // After a conflict the store selects the copy, which is how the tests learn its path.
    const Note &selected() const
    {
        const Note *note = find(*m_store, m_store->selectedID().value_or(QString()));
        if (!note)
            qFatal("no selected note");
        return *note;
    }

private slots:
    void initTestCase()
    {
        useVietnamese();
        m_umask = ::umask(022); // what most desktops use: new files readable by everyone
        m_user = std::make_unique<LocalTestUser>(watcherUser);
    }
    void cleanupTestCase()
    {
        // The user is removed and the old umask put back in the reverse order of their setup.
        m_user.reset();
        ::umask(m_umask);
    }
    void init() { settings().clear(); }
    void cleanup() { m_store.reset(); }

    // The note's permissions stay with its text: in the saved note and in a conflict copy.
    void modesFollowTheNote_data() { modeTable(); }

    void modesFollowTheNote()
    {
        QFETCH(int, mode);
        openWith("note.md", "start");
        const QString path = filePath("note.md");
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);

        m_store->update(path, "saved");
        m_store->flush();
        QCOMPARE(readText(path), QStringLiteral("saved"));
        QCOMPARE(modeOf(path), mode_t(mode));

        // Someone else's edit, with a time far from the one the store saw, turns the next save
        // into a conflict.
        writeText(path, "theirs");
        setModified(path, 1800000000);
        m_store->update(path, "mine");
        m_store->flush();
        const QString copy = selected().path;
        QVERIFY(copy != path);
        QCOMPARE(readText(copy), QStringLiteral("mine"));
        QCOMPARE(modeOf(copy), mode_t(mode));
    }

    // A move to another file system copies the note: the copy keeps the note's permissions.
    void movedCopyKeepsTheMode_data() { modeTable(); }

    void movedCopyKeepsTheMode()
    {
        QFETCH(int, mode);
        const QString target = TestEnvironment::instance().makeFolder("other-volume");
        // Mounted before the move, so the target is a different file system: a rename cannot cross
        // over to it and the note has to be copied.
        OtherVolume volume(target);
        if (!volume.mounted())
            QSKIP(qPrintable("cannot mount a tmpfs here: " + volume.error()));
        openWith("note.md", "moved");
        QCOMPARE(::chmod(QFile::encodeName(filePath("note.md")).constData(), mode_t(mode)), 0);
        QCOMPARE(StoreTest::moveRefusal(*m_store, target), std::nullopt);
        QCOMPARE(readText(target + "/note.md"), QStringLiteral("moved"));
        // The original must be gone, or the move would have left two notes.
        QVERIFY(!QFileInfo::exists(filePath("note.md")));
        QCOMPARE(modeOf(target + "/note.md"), mode_t(mode));
        // The store is let go before the volume is unmounted at the end of this function;
        // cleanup() would come too late.
        m_store.reset();
    }

    // A note the user may not write (read-only, or another user's) is never saved over: the
    // text goes to a conflict copy, which is the user's to go on saving.
    void refusedNotes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("otherOwner");
        QTest::addColumn<int>("copyMode");
        // The copy gets the note's mode plus write permission for its owner: 0444 becomes 0644 and
        // 0400 becomes 0600, without opening a private note to others.
        QTest::newRow("read-only for everyone") << 0444 << false << 0644;
        QTest::newRow("read-only, private") << 0400 << false << 0600;
        QTest::newRow("another user's") << 0644 << true << 0644;
    }

    // When run as root, the system itself would allow these writes, so the refusal has to come
    // from the store looking at the mode and owner.
    void refusedNotes()
    {
        QFETCH(int, mode);
        QFETCH(bool, otherOwner);
        QFETCH(int, copyMode);
        if (otherOwner && !m_user->available())
            QSKIP(qPrintable(m_user->whyNot()));
        openWith("note.md", "start");
        const QString path = filePath("note.md");
        const QByteArray file = QFile::encodeName(path);
        QCOMPARE(::chmod(file.constData(), mode_t(mode)), 0);
        if (otherOwner)
            QCOMPARE(::chown(file.constData(), m_user->uid(), m_user->gid()), 0);
        const struct stat before = statOf(path);

        m_store->update(path, "mine");
        m_store->flush();
        const struct stat after = statOf(path);
        QCOMPARE(readText(path), QStringLiteral("start"));
        // The same inode shows that the note was not replaced by a new file with the same text,
        // which comparing the content alone would miss.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        const QString copy = selected().path;
        QVERIFY(copy != path);
        QCOMPARE(readText(copy), QStringLiteral("mine"));
        QCOMPARE(statOf(copy).st_uid, ::geteuid());
        QCOMPARE(modeOf(copy), mode_t(copyMode));
        QCOMPARE(m_store->message(), std::optional<QString>(conflictMessage.arg("mine")));

        // The copy is saved to like any note: no copy of the copy.
        m_store->clearMessage();
        m_store->update(copy, "mine, later");
        m_store->flush();
        QCOMPARE(readText(copy), QStringLiteral("mine, later"));
        QCOMPARE(m_store->message(), std::nullopt);
        // The note and its one copy; a second conflict would have made three.
        QCOMPARE(folderEntries(m_folder).size(), 2);
    }

    // Another local user watches a folder it may read, holding a private note, and opens every
    // temporary file the moment it appears: while the note is saved again and again it never
    // gets one open.
    void privateNoteStaysPrivateWhileSaved()
    {
        if (!m_user->available())
            QSKIP(qPrintable(m_user->whyNot()));
        QTemporaryDir shared(QStringLiteral("/tmp/quillon-watched-XXXXXX"));
        QVERIFY(shared.isValid());
        const QString folder = shared.path();
        // QTemporaryDir makes the folder for its owner only. The other user must be able to list
        // it, so that just the files' own permissions keep the text private.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        const QString path = folder + "/private.md";
        writeText(path, "start");
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        m_store = openStore(folder);

        QFile script(QStringLiteral(QUILLON_TEMPORARY_FILE_WATCHER));
        QVERIFY(script.open(QIODevice::ReadOnly));
        QProcess watcher;
        // Errors go to the test's own error output, which leaves only the watcher's report lines
        // to read here.
        watcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The process gives up user, group and extra groups, since groups inherited from the test
        // could still grant access. The script is passed as text, so the other user needs no
        // access to its file.
        watcher.start(QStringLiteral("setpriv"),
                      {QStringLiteral("--reuid=%1").arg(m_user->uid()),
                       QStringLiteral("--regid=%1").arg(m_user->gid()),
                       QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3"),
                       QStringLiteral("-I"), QStringLiteral("-c"),
                       QString::fromUtf8(script.readAll()), folder});
        QVERIFY(watcher.waitForStarted());
        QString output;
        // Saving starts only once the watcher says it is ready, or early files would go unseen.
        // The loop also ends if the process quits, and the comparison below then fails.
        while (!output.contains(u'\n') && watcher.waitForReadyRead(-1))
            output += QString::fromUtf8(watcher.readAll());
        QCOMPARE(output, QStringLiteral("READY\n"));

        // Each save is another chance to catch a temporary file, and the changing number gives
        // every round new text to write.
        for (int i = 0; i < 300; ++i) {
            m_store->update(path, QStringLiteral("secret %1").arg(i));
            m_store->flush();
        }
        QCOMPARE(readText(path), QStringLiteral("secret 299"));
        QCOMPARE(modeOf(path), mode_t(0600));
        watcher.closeWriteChannel();
        QVERIFY(watcher.waitForFinished(-1));
        output = QString::fromUtf8(watcher.readAll());
        QCOMPARE(watcher.exitCode(), 0);

        // With the multiline option ^ and $ match at each line, so the count is found anywhere in
        // the report.
        const QRegularExpression seenLine(QStringLiteral("^SEEN (\\d+)$"),
                                          QRegularExpression::MultilineOption);
        const QRegularExpressionMatch seen = seenLine.match(output);
        QVERIFY2(seen.hasMatch(), qPrintable(output));
        // A count of zero would make the last check worthless: files that were never noticed could
        // not have been opened.
        QVERIFY2(seen.captured(1).toInt() > 0, "the watcher saw no temporary file at all");
        QVERIFY2(!output.contains(QStringLiteral("OPENED")), qPrintable(output));
    }
};

QUILLON_TEST_MAIN(NoteStoreModesTest)
#include "NoteStoreModesTest.moc"
