// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryTestSupport.h"

#include <QtTest>

// Which saves make a version: the note's last version (none when the text is empty), how long
// ago it was made, the text on disk and the text the save writes over it.
class VersionRulesTest : public QObject, private HistoryFixture {
    Q_OBJECT

private slots:
    // In the size rows the last version is one second old, so age cannot be what gets them kept;
    // in the age rows only a full stop is added.
    void saveMakesVersion_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<QString>("onDisk");
        QTest::addColumn<QString>("replacing");
        QTest::addColumn<bool>("kept");

        const qint64 minute = 60 * 1000;
        const QString sentence = QStringLiteral("Mua sữa, trứng và bánh mì");
        QTest::newRow("first save of a note")
            << QString() << qint64(0) << sentence << sentence + u'.' << true;
        QTest::newRow("small edit a minute after the last")
            << "older" << minute << sentence << sentence + u'.' << false;
        // The age limit counts as reached at exactly 300,000 ms: at 299,999 a small edit is not
        // kept, and in the next row it is.
        QTest::newRow("small edit just before five minutes")
            << "older" << 5 * minute - 1 << sentence << sentence + u'.' << false;
        QTest::newRow("small edit at five minutes")
            << "older" << 5 * minute << sentence << sentence + u'.' << true;
        QTest::newRow("small edit an hour later")
            << "older" << 60 * minute << sentence << sentence + u'.' << true;
        QTest::newRow("note emptied") << "older" << qint64(1000) << sentence << QString() << true;
        // "01" at the start and "89" at the end survive, so six of ten characters are replaced.
        QTest::newRow("more than a fifth replaced") << "older" << qint64(1000) << "0123456789"
                                                    << "01xyz89" << true;
        // Two of ten characters change, which is exactly a fifth; the limit must be passed, not
        // just met.
        QTest::newRow("a fifth replaced is small") << "older" << qint64(1000) << "0123456789"
                                                   << "01234567ab" << false;
        QTest::newRow("more than a fifth added") << "older" << qint64(1000) << "0123456789"
                                                 << "0123456789abc" << true;
        // The two new letters push "56789" along. A comparison position by position would see the
        // whole tail as changed, so the common end has to be matched as well as the common start.
        QTest::newRow("a fifth added is small") << "older" << qint64(1000) << "0123456789"
                                                << "01234ab56789" << false;
        QTest::newRow("most of it cut") << "older" << qint64(1000) << sentence << "Mua" << true;
        // The text on disk is empty, so there is nothing worth keeping, although the note has no
        // version yet.
        QTest::newRow("empty note on disk")
            << QString() << qint64(0) << QString() << "new" << false;
        // The note is emptied after an hour, and either reason alone would keep it, but the text
        // on disk is already the last version.
        QTest::newRow("same as the last version, long ago")
            << sentence << 60 * minute << sentence << QString() << false;
        // The last version is old and differs, yet the save changes nothing on disk, so no text is
        // about to be lost.
        QTest::newRow("same text written again")
            << "older" << 60 * minute << sentence << sentence << false;
    }

    void saveMakesVersion()
    {
        QFETCH(QString, last);
        QFETCH(qint64, ageMs);
        QFETCH(QString, onDisk);
        QFETCH(QString, replacing);
        QFETCH(bool, kept);

        openHistory();
        const QString path = notePath(QStringLiteral("note.md"));
        // The earlier version is made before the clock moves, so that it is ageMs old when the
        // save comes. An empty last leaves the note without versions.
        if (!last.isEmpty())
            QVERIFY(m_history->keep(path, last));
        m_now = m_now.addMSecs(ageMs);
        m_history->beforeReplace(path, onDisk, nullptr, replacing);

        // The list runs newest first, so the text this save kept stands before the earlier
        // version.
        QStringList expected;
        if (kept)
            expected.append(onDisk);
        if (!last.isEmpty())
            expected.append(last);
        QCOMPARE(texts(path), expected);
        // The new version carries the time of the save, not that of the version before it.
        if (kept)
            QCOMPARE(m_history->versions(path).constFirst().time, m_now);
    }

    // Only the latest version counts as a duplicate: "a" is refused straight after "a" but
    // accepted again after "b".
    void neverTwoSameVersionsInARow()
    {
        openHistory();
        const QString path = notePath(QStringLiteral("note.md"));
        QVERIFY(m_history->keep(path, "a"));
        QVERIFY(!m_history->keep(path, "a"));
        QVERIFY(m_history->keep(path, "b"));
        QVERIFY(m_history->keep(path, "a"));
        QCOMPARE(texts(path), (QStringList{"a", "b", "a"}));
        // Known again after a restart, from the files alone.
        NoteHistory again(m_place, m_notes, [this] { return m_now; });
        // The second history shares no memory with the first, so it can refuse "a" only by finding
        // the last version in the folder.
        QVERIFY(!again.keep(path, "a"));
        QCOMPARE(again.versions(path).size(), 3);
    }

    // The clock does not move between the two calls, so the second version has to be given a later
    // time of its own to keep the order clear.
    void versionsInTheSameMillisecondKeepBoth()
    {
        openHistory();
        const QString path = notePath(QStringLiteral("note.md"));
        QVERIFY(m_history->keep(path, "one"));
        QVERIFY(m_history->keep(path, "two"));
        const QList<NoteHistory::Version> versions = m_history->versions(path);
        QCOMPARE(versions.size(), 2);
        QVERIFY(versions.at(0).time > versions.at(1).time);
    }

    void listShowsTimeSizeAndFirstLine()
    {
        openHistory();
        const QString path = notePath(QStringLiteral("note.md"));
        QVERIFY(m_history->keep(path, QStringLiteral("\n  Đi chợ  \nsữa\n")));
        const NoteHistory::Version version = m_history->versions(path).constFirst();
        QCOMPARE(version.firstLine, QStringLiteral("Đi chợ"));
        // The size is in UTF-8 bytes, not characters: here 21 bytes for 16 characters, as Đ takes
        // two bytes and ợ and ữ take three each.
        QCOMPARE(version.size, QStringLiteral("\n  Đi chợ  \nsữa\n").toUtf8().size());
        QCOMPARE(version.time, m_now);
    }
};

QUILLON_TEST_MAIN(VersionRulesTest)
#include "VersionRulesTest.moc"
