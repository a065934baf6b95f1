// SPDX-License-Identifier: GPL-3.0-or-later
#include "LongNames.h"
#include "StoreTestSupport.h"

using namespace StoreTest;

// The user goes on typing in the copy each conflict made while another program keeps changing
// that file: every save must land in a file, however many conflicts one note has had.
class NoteStoreRepeatedConflictTest : public QObject, private OneNoteFolder {
    Q_OBJECT

private slots:
    void init()
    {
        settings().clear();
        useVietnamese();
    }
    // Runs after each data row, even one that stopped at a failed check, so no store outlives its
    // row.
    void cleanup() { m_store.reset(); }
    // A row can end in English, and the language choice is shared by the whole process.
    void cleanupTestCase() { useVietnamese(); }

    void everySaveLands_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("englishFrom"); // the first round under English; 0: none
        QTest::newRow("short name") << "note.md" << 0;
        QTest::newRow("language switched on the way") << "note.md" << 15;
        QTest::newRow("250-byte Vietnamese name")
            << LongNames::make(250, QStringLiteral("ệ"), 0) << 0;
        QTest::newRow("255-byte name, switched on the way")
            << LongNames::make(255, QStringLiteral("ữ"), 1) << 4;
    }

    void everySaveLands()
    {
        QFETCH(QString, note);
        QFETCH(int, englishFrom);
        openWith(note, "start");
        QString path = filePath(note);
        QSet<QString> copies;
        for (int round = 1; round <= 20; ++round) {
            // With englishFrom 15, rounds 1 to 14 run in Vietnamese and 15 to 20 in English; with
            // 0, all twenty stay Vietnamese.
            const bool english = englishFrom > 0 && round >= englishFrom;
            Lang::shared().setChoice(english ? AppLanguage::En : AppLanguage::Vi);
            const QString typed = QStringLiteral("round %1").arg(round);
            const QString theirs = QStringLiteral("elsewhere %1").arg(round);
            // Cleared so that the message checked below can only come from this round.
            m_store->clearMessage();
            // The order makes the conflict: the typed text is still unsaved when the file changes
            // underneath it, and the flush then meets both.
            m_store->update(path, typed);
            writeText(path, theirs);
            m_store->flush();

            const std::optional<QString> message = m_store->message();
            QVERIFY2(message, qPrintable(QStringLiteral("round %1: no message").arg(round)));
            // The typed text is a single line, so the message quotes it whole as the note's title,
            // such as “round 3”.
            const QString expected =
                english ? QStringLiteral("The note “%1” was just changed").arg(typed)
                        : QStringLiteral("Ghi chú “%1” vừa bị sửa ở nơi khác").arg(typed);
            QVERIFY2(message->startsWith(expected),
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(*message)));

            const std::optional<QString> copy = m_store->selectedID();
            QVERIFY(copy);
            QVERIFY2(*copy != path && !copies.contains(*copy), qPrintable(*copy));
            QCOMPARE(QFileInfo(*copy).path(), m_folder);
            // Counted in bytes, not characters: an accented Vietnamese letter takes several, so a
            // name can be too long while looking short.
            QVERIFY(LongNames::bytesOf(QFileInfo(*copy).fileName()).size() <= LongNames::nameMax);
            QCOMPARE(readText(*copy), typed);
            // The other program's text must survive too; the conflict may overwrite neither side.
            QCOMPARE(readText(path), theirs);
            copies.insert(*copy);
            // The next round types in this copy, so conflicts build on each other.
            path = *copy;
        }
        // The last copy still saves in place.
        m_store->clearMessage();
        // Nobody else writes this time, so the save must stay in the same file and say nothing.
        m_store->update(path, QStringLiteral("last"));
        m_store->flush();
        QCOMPARE(readText(path), QStringLiteral("last"));
        QVERIFY2(!m_store->message(), qPrintable(m_store->message().value_or(QString())));
    }
};

QUILLON_TEST_MAIN(NoteStoreRepeatedConflictTest)
#include "NoteStoreRepeatedConflictTest.moc"
