// SPDX-License-Identifier: GPL-3.0-or-later
// Text typed in a note stays with the editor until the store needs it: every reader sees it, a
// command that copies or replaces the list keeps it, and the list row and a search match of the
// typed note read only the editor's head and search key.
#include "StoreTestSupport.h"
#include "store/SearchKey.h"
#include "store/TypedText.h"

using namespace StoreTest;

namespace {

// An editor's text that counts how often the store copies it.
class EditorText final : public TypedText {
public:
    explicit EditorText(QString text)
        : m_text(std::move(text))
        , m_key(SearchKey(m_text).bytes())
    {
    }
    QString text() const override
    {
        ++copies;
        return m_text;
    }
    QString head() const override
    {
        return m_text.left(
            Note::headLength(m_text.size(), [this](qsizetype i) { return m_text.at(i); }));
    }
    const QByteArray &searchKey() const override { return m_key; }

    mutable int copies = 0;

private:
    QString m_text;
    QByteArray m_key;
};

} // namespace

class NoteStoreTypedTest : public QObject, private OneNoteFolder {
    Q_OBJECT

private slots:
    void initTestCase() { useVietnamese(); }
    void init() { settings().clear(); }
    void cleanup() { m_store.reset(); }

    void typedTextReachesEveryReader_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("taken"); // the store copied the editor's text
        QTest::newRow("notes") << "notes" << true;
        QTest::newRow("note") << "note" << true;
        QTest::newRow("filtered") << "filtered" << true;
        QTest::newRow("another note deleted") << "delete other" << true;
        QTest::newRow("another note selected") << "select other" << true;
        QTest::newRow("an untouched new note dropped") << "drop new" << true;
        QTest::newRow("flush") << "flush" << true;
        QTest::newRow("row") << "row" << false;
        QTest::newRow("match") << "match" << false;
    }

    void typedTextReachesEveryReader()
    {
        QFETCH(QString, then);
        QFETCH(bool, taken);
        openWith("typed.md", "before");
        writeText(filePath("other.md"), "other");
        setModified(filePath("other.md"), 1600000000);
        m_store->reload();
        const QString typedPath = filePath("typed.md");
        m_store->setSelectedID(typedPath);
        if (then == "drop new") {
            // Made and selected; the typed note is the one typed in before the view closes.
            QVERIFY(m_store->create({}, NoteStore::Keep::OnceTyped));
            QCOMPARE(m_store->count(), 3);
        }
        const QString typedText = QStringLiteral("Title typed\nbody with zebra");
        const EditorText editor(typedText);
        m_store->typed(typedPath, editor);
        QCOMPARE(editor.copies, 0);

        const int i = m_store->indexOf(typedPath);
        if (then == "notes") {
            QCOMPARE(m_store->notes().at(i).text, typedText);
        } else if (then == "note") {
            QCOMPARE(m_store->note(typedPath)->text, typedText);
        } else if (then == "filtered") {
            QCOMPARE(fileNames(m_store->filtered("zebra")), QStringList{"typed.md"});
        } else if (then == "delete other") {
            m_store->deleteNote(filePath("other.md"));
            QCOMPARE(m_store->count(), 1);
        } else if (then == "select other") {
            m_store->setSelectedID(filePath("other.md"));
        } else if (then == "drop new") {
            m_store->dropUntouchedNew();
            QCOMPARE(m_store->count(), 2);
        } else if (then == "flush") {
            m_store->flush();
            QCOMPARE(readText(typedPath), typedText);
        } else if (then == "row") {
            QCOMPARE(m_store->row(i).title, "Title typed");
            QCOMPARE(m_store->row(i).preview, "body with zebra");
        } else if (then == "match") {
            QVERIFY(m_store->matches(i, "zebra"));
            QVERIFY(!m_store->matches(i, "before"));
        }
        QCOMPARE(editor.copies > 0, taken);
        // Whatever happened, the note holds the typed text, copied once.
        QCOMPARE(find(*m_store, typedPath)->text, typedText);
        QCOMPARE(editor.copies, 1);
        m_store->flush();
        QCOMPARE(readText(typedPath), typedText);
    }
};

QUILLON_TEST_MAIN(NoteStoreTypedTest)
#include "NoteStoreTypedTest.moc"
