// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryTestSupport.h"
#include "TestFiles.h"
#include "history/HistoryFolder.h"

#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

// How long versions stay and how much room they take, on a clock the test moves; where they are
// written and who may read them.
class HistoryBoundsTest : public QObject, private HistoryFixture {
    Q_OBJECT

    QList<QDateTime> times(const QString &path) const
    {
        QList<QDateTime> found;
        for (const NoteHistory::Version &version : m_history->versions(path))
            found.append(version.time);
        return found;
    }

private slots:
    void thinningKeepsFewerWithAge()
    {
        openHistory();
        const QString path = notePath(QStringLiteral("note.md"));
        const QDateTime now = m_now;
        // Ages in minutes, oldest first, each version a text of its own.
        const QList<qint64> ages = {
            31 * 24 * 60,                             // past the 30 days: gone
            10 * 24 * 60 + 30, 10 * 24 * 60 + 10,     // one day past a week: the newer stays
            9 * 24 * 60,                              // a day of its own: stays
            2 * 24 * 60 + 50,  2 * 24 * 60 + 40,      // one hour past a day: the newest stays
            2 * 24 * 60 + 20,                         // (same clock hour as the two before)
            2 * 24 * 60 - 70,                         // an hour of its own: stays
            23 * 60,           22 * 60 + 59,      10, // within a day: all stay
        };
        for (const qint64 age : ages) {
            m_now = now.addSecs(-age * 60);
            QVERIFY(m_history->keep(path, QStringLiteral("version %1").arg(age)));
        }
        // Each version made thins the note's older ones at its own time.
        const auto at = [&](const QList<qint64> &kept) {
            QList<QDateTime> expected;
            for (const qint64 age : kept)
                expected.append(now.addSecs(-age * 60));
            return expected;
        };
        QCOMPARE(times(path), at({10, 22 * 60 + 59, 23 * 60, 2 * 24 * 60 - 70, 2 * 24 * 60 + 20,
                                  9 * 24 * 60, 10 * 24 * 60 + 10}));
        // Three days on, the two versions a minute apart are in one hour past a day.
        m_now = now.addDays(3);
        m_history->thinAll();
        QCOMPARE(times(path), at({10, 22 * 60 + 59, 2 * 24 * 60 - 70, 2 * 24 * 60 + 20, 9 * 24 * 60,
                                  10 * 24 * 60 + 10}));
    }

    void historyOfANoteGoesAfterThirtyDays()
    {
        openHistory();
        const QString path = notePath(QStringLiteral("gone.md"));
        QVERIFY(m_history->keep(path, "old text"));
        m_now = m_now.addDays(30).addSecs(1);
        m_history->thinAll();
        QVERIFY(m_history->versions(path).isEmpty());
        QCOMPARE(m_history->totalBytes(), 0);
        QCOMPARE(QDir(m_place).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    }

    void capRemovesOldestFirst()
    {
        openHistory();
        m_history->setCapBytes(1000);
        const QString a = notePath(QStringLiteral("a.md"));
        const QString b = notePath(QStringLiteral("b.md"));
        // 300 bytes each, alternating notes, a minute apart.
        for (int i = 0; i < 6; ++i) {
            m_now = m_now.addSecs(60);
            QVERIFY(m_history->keep(i % 2 ? b : a, QString(300, QChar(u'a' + i))));
            QVERIFY(m_history->totalBytes() <= 1000);
        }
        QCOMPARE(m_history->totalBytes(), 900);
        QCOMPARE(texts(a), QStringList{QString(300, u'e')});
        QCOMPARE(texts(b), (QStringList{QString(300, u'f'), QString(300, u'd')}));
        // The size is counted again from the files after a restart.
        NoteHistory again(m_place, m_notes, [this] { return m_now; });
        QCOMPARE(again.totalBytes(), 900);
    }

    void historyFollowsARename()
    {
        openHistory();
        const QString from = notePath(QStringLiteral("old.md"));
        const QString to = notePath(QStringLiteral("new.md"));
        QVERIFY(m_history->keep(from, "one"));
        QVERIFY(m_history->keep(from, "two"));
        m_history->moved(from, to);
        QVERIFY(m_history->versions(from).isEmpty());
        QCOMPARE(texts(to), (QStringList{"two", "one"}));
        QVERIFY(!m_history->keep(to, "two")); // still the last version
        NoteHistory again(m_place, m_notes, [this] { return m_now; });
        QCOMPARE(again.versions(to).size(), 2);
        QVERIFY(again.versions(from).isEmpty());
    }

    void foldersAndFilesArePrivate()
    {
        openHistory();
        const QString path = notePath(QStringLiteral("note.md"));
        QVERIFY(m_history->keep(path, "private"));
        const NoteHistory::Version version = m_history->versions(path).constFirst();
        const QString noteFolder = QFileInfo(version.file).path();
        const auto mode = [](const QString &file) {
            struct stat info {};
            return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_mode & 07777
                                                                           : 01000u;
        };
        QCOMPARE(mode(m_place), 0700u);
        QCOMPARE(mode(noteFolder), 0700u);
        QCOMPARE(mode(version.file), 0600u);
        QCOMPARE(mode(noteFolder + QStringLiteral("/path")), 0600u);
        QVERIFY(!version.file.startsWith(m_notes));
    }

    void placeOverlappingTheNotesFolderIsRefused_data()
    {
        QTest::addColumn<QString>("place"); // relative to the case folder
        QTest::newRow("inside the notes") << "notes/.history";
        QTest::newRow("the notes folder itself") << "notes";
        QTest::newRow("around the notes") << ".";
        QTest::newRow("through a link into the notes") << "link/history";
    }

    void placeOverlappingTheNotesFolderIsRefused()
    {
        QFETCH(QString, place);
        openHistory();
        const QString root = QFileInfo(m_notes).path();
        QVERIFY(QFile::link(m_notes, root + QStringLiteral("/link")));
        const QStringList before = QDir(m_notes).entryList(QDir::AllEntries | QDir::Hidden);
        NoteHistory refused(root + u'/' + place, m_notes, [this] { return m_now; });
        QVERIFY(!refused.usable());
        QVERIFY(!refused.keep(notePath(QStringLiteral("note.md")), "text"));
        refused.beforeTrash(notePath(QStringLiteral("note.md")), "text");
        QCOMPARE(QDir(m_notes).entryList(QDir::AllEntries | QDir::Hidden), before);
        QVERIFY(m_history->usable()); // the fixture's own place is beside the notes
    }

    void defaultPlaceIsInTheStateFolder()
    {
        const QByteArray saved = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", "/somewhere/state");
        QCOMPARE(HistoryFolder::defaultPlace(), QStringLiteral("/somewhere/state/quillon/history"));
        qputenv("XDG_STATE_HOME", "relative");
        QCOMPARE(HistoryFolder::defaultPlace(),
                 QDir::homePath() + QStringLiteral("/.local/state/quillon/history"));
        qputenv("XDG_STATE_HOME", saved);
    }
};

QUILLON_TEST_MAIN(HistoryBoundsTest)
#include "HistoryBoundsTest.moc"
