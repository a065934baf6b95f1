// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"

using namespace StoreTest;

namespace {

// Checks that a byte-order mark at the start of a note file stays out of the note's text yet
// survives a save, and that new notes get none. The tests write raw bytes, open a store on them,
// edit with update() and compare bytes again after flush(), which writes the pending text. Bytes
// are compared because the text looks the same with or without the mark.
const QByteArray mark("\xEF\xBB\xBF");

} // namespace

// Notes written by editors that start UTF-8 files with a byte-order mark.
class NoteStoreByteOrderMarkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useVietnamese(); }
    void init() { settings().clear(); }

    void markIsKeptOnSave_data()
    {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<bool>("markedAfter");
        QTest::newRow("as loaded") << "" << true;
        QTest::newRow("touched by another program, same bytes") << "touch" << true;
        QTest::newRow("same text written again without the mark") << "unmark" << false;
    }

    void markIsKeptOnSave()
    {
        QFETCH(QString, outside);
        QFETCH(bool, markedAfter);
        // The row's value is part of the name, so the rows use separate folders.
        const QString folder = TestEnvironment::instance().makeFolder("bom-" + outside);
        const QString note = folder + "/a.md";
        writeBytes(note, mark + "Chào\r\nthế giới");
        setModified(note, 1'700'000'000);
        auto store = openStore(folder);

        // Neither shown nor searched: the text begins with the first letter.
        QCOMPARE(store->notes().size(), 1);
        QCOMPARE(store->notes().first().text, QStringLiteral("Chào\r\nthế giới"));
        QCOMPARE(store->notes().first().title(), QStringLiteral("Chào"));
        QCOMPARE(store->filtered("chao").size(), 1);

        if (outside == "touch") {
            setModified(note, 1'700'000'100);
        } else if (outside == "unmark") {
            writeText(note, "Chào\r\nthế giới");
            // The old time is set back, so only the three missing bytes tell this file from the
            // loaded one. The save must go by the file as it is now, and leaves the mark out.
            setModified(note, 1'700'000'000);
        }
        store->update(note, "Chào\r\nthế giới mới");
        store->flush();

        // The file was unchanged in its text: saved in place, no conflict copy.
        QCOMPARE(folderEntries(folder), QStringList{"a.md"});
        QVERIFY(!store->message());
        QCOMPARE(readBytes(note), (markedAfter ? mark : QByteArray()) +
                                      QStringLiteral("Chào\r\nthế giới mới").toUtf8());
        QCOMPARE(store->notes().first().diskText, QStringLiteral("Chào\r\nthế giới mới"));

        // Saved again: still one mark, and the store's own file is known as its own.
        store->update(note, "again");
        store->flush();
        // A mark added on top of the kept one would show here as six bytes before the text.
        QCOMPARE(readBytes(note), (markedAfter ? mark : QByteArray()) + "again");
        QCOMPARE(folderEntries(folder), QStringList{"a.md"});
        store->reload();
        QCOMPARE(store->notes().first().text, QStringLiteral("again"));
    }

    void newNotesHaveNoMark()
    {
        const QString folder = TestEnvironment::instance().makeFolder("bom-new");
        auto store = openStore(folder);
        const std::optional<Note> made = store->create("new");
        QVERIFY(made);
        // Read with no flush() before it: create() has already written the file.
        QCOMPARE(readBytes(made->path), QByteArray("new"));
        store->update(made->path, "newer");
        store->flush();
        QCOMPARE(readBytes(made->path), QByteArray("newer"));
    }
};

QUILLON_TEST_MAIN(NoteStoreByteOrderMarkTest)

#include "NoteStoreByteOrderMarkTest.moc"
