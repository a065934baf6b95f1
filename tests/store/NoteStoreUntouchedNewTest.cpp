// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"
#include "store/NoteFiles.h"

#include <cstdio>

using namespace StoreTest;

// A new note made empty for the new-note command and left empty goes again, file and all, so
// that empty "new note" files do not pile up; nothing with text in it ever goes.
class NoteStoreUntouchedNewTest : public QObject, private OneNoteFolder {
    Q_OBJECT

private slots:
    void initTestCase() { useVietnamese(); }
    void init() { settings().clear(); }
    void cleanup() { m_store.reset(); }

    void leftEmpty_data()
    {
        QTest::addColumn<QString>("then");   // what happens after the new note is made
        QTest::addColumn<bool>("dropped");   // the new note and its file are gone
        QTest::addColumn<QString>("onDisk"); // the new note's file, when it stays
        QTest::newRow("another note selected") << "select other" << true << QString();
        QTest::newRow("the view closed") << "close" << true << QString();
        QTest::newRow("another new note") << "new again" << true << QString();
        QTest::newRow("typed in, then emptied again") << "type and erase" << false << QString();
        QTest::newRow("another program wrote into it") << "written elsewhere" << false << "theirs";
        QTest::newRow("another program put an empty file in its place")
            << "replaced elsewhere" << false << QString();
        QTest::newRow("made to be kept") << "kept" << false << QString();
        QTest::newRow("still selected when asked to select it")
            << "select it" << false << QString();
    }

    void leftEmpty()
    {
        QFETCH(QString, then);
        QFETCH(bool, dropped);
        openWith("other.md", "other");
        const QString other = filePath("other.md");
        const NoteStore::Keep keep =
            then == "kept" ? NoteStore::Keep::Always : NoteStore::Keep::OnceTyped;
        const QString path = m_store->create({}, keep)->path;
        QCOMPARE(m_store->selectedID(), std::optional<QString>(path));
        QVERIFY(QFileInfo::exists(path));

        QString second;
        if (then == "select other" || then == "kept") {
            m_store->setSelectedID(other);
        } else if (then == "close") {
            m_store->dropUntouchedNew();
        } else if (then == "new again") {
            // Within the same second the second note may take the name the first one freed.
            second = m_store->create({}, NoteStore::Keep::OnceTyped)->path;
        } else if (then == "type and erase") {
            m_store->update(path, "x");
            m_store->update(path, "");
            m_store->flush();
            m_store->setSelectedID(other);
        } else if (then == "written elsewhere") {
            writeText(path, "theirs");
            m_store->setSelectedID(other);
        } else if (then == "replaced elsewhere") {
            writeText(filePath(".incoming"), "");
            QVERIFY(std::rename(QFile::encodeName(filePath(".incoming")).constData(),
                                QFile::encodeName(path).constData()) == 0);
            m_store->setSelectedID(other);
        } else if (then == "select it") {
            m_store->setSelectedID(path);
        }

        if (!second.isEmpty()) {
            QCOMPARE(m_store->notes().size(), 2);
            QCOMPARE(folderEntries(m_folder),
                     (QStringList{QFileInfo(second).fileName(), "other.md"}));
            QCOMPARE(m_store->selectedID(), std::optional<QString>(second));
            return;
        }
        QCOMPARE(QFileInfo::exists(path), !dropped);
        QCOMPARE(m_store->indexOf(path) >= 0, !dropped);
        if (!dropped)
            QTEST(readText(path), "onDisk");
        QVERIFY(!m_store->message());
        QVERIFY(!m_store->hasUnsavedText());
        // Nothing but the notes: no file is left hidden aside.
        QStringList expected{"other.md"};
        if (!dropped)
            expected << QFileInfo(path).fileName();
        expected.sort();
        QCOMPARE(folderEntries(m_folder), expected);
        if (then == "close")
            QCOMPARE(m_store->selectedID(), std::optional<QString>(other));
    }
};

QUILLON_TEST_MAIN(NoteStoreUntouchedNewTest)
#include "NoteStoreUntouchedNewTest.moc"
