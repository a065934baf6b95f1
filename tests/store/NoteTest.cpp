// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"
#include "store/Note.h"

using namespace StoreTest;

// Pins down what a note derives from its text and how notes compare. Title and preview come from
// table rows: empty lines are passed over, the first remaining line gives the title and the next
// one the preview, each trimmed. An empty title is replaced by a fallback in the current language,
// which is why the suite selects Vietnamese at the start and the language test returns to it. The
// remaining tests fix the values of a note built without disk data and show that each stored field
// counts for equality, while the id follows the path alone.
class NoteTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useVietnamese(); }

    void titleAndPreview_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("preview");

        const QString fallback = QStringLiteral("Ghi chú mới");
        QTest::newRow("empty") << "" << fallback << "";
        // Nothing is left once the breaks are taken out, so the title falls back and the preview
        // is empty.
        QTest::newRow("only breaks") << "\n\r\n\u2029" << fallback << "";
        QTest::newRow("welcome")
            << "# Chào mừng đến Quillon\n\nBấm Ctrl+Alt+N ở bất kỳ đâu để mở Quillon.\n\n- Ghi chú"
            << "Chào mừng đến Quillon"
            << "Bấm Ctrl+Alt+N ở bất kỳ đâu để mở Quillon.";
        QTest::newRow("hashes around a word") << "## Word ##"
                                              << "Word"
                                              << "";
        // A closing hash goes even without a space before it, so "C#" is titled "C".
        QTest::newRow("trailing hash") << "C#"
                                       << "C"
                                       << "";
        // Hashes are stripped from the two ends of the title line, not from its middle, and the
        // preview line keeps all of its own.
        QTest::newRow("inner hashes stay") << "# a # b #\n#tag#"
                                           << "a # b"
                                           << "#tag#";
        // A line of spaces is not an empty line. It takes the title's place, trims to nothing and
        // gives the fallback, and "word" becomes the preview.
        QTest::newRow("spaces-only first line") << "   \nword" << fallback << "word";
        QTest::newRow("only-# first line, text below") << "##\nBody\nMore" << fallback << "Body";
        QTest::newRow("one line") << "just one line"
                                  << "just one line"
                                  << "";
        // The same holds for the preview: the second line trims to nothing, and the search does
        // not go on to "Third".
        QTest::newRow("blank second line") << "Title\n \t \u00a0\nThird"
                                           << "Title"
                                           << "";
        // Runs of breaks make empty lines, which are skipped before the title as well as between
        // title and preview.
        QTest::newRow("runs of breaks") << "\n\n\nFirst\n\n\nSecond\n"
                                        << "First"
                                        << "Second";
        QTest::newRow("CRLF") << "A\r\nB\r\nC"
                              << "A"
                              << "B";
        QTest::newRow("CR alone") << "A\rB"
                                  << "A"
                                  << "B";
        QTest::newRow("U+2028") << "A\u2028B"
                                << "A"
                                << "B";
        // Both characters break lines, so this is three lines and "z" is not used.
        QTest::newRow("NEL and vertical tab") << "x\u0085y\u000bz"
                                              << "x"
                                              << "y";
        QTest::newRow("form feed") << "x\u000cy"
                                   << "x"
                                   << "y";
        // Trimming happens on both sides of the hash removal: the outer tab and wide space go
        // first, then the hashes, then the spaces that stood between them and the words.
        QTest::newRow("unicode spaces trimmed") << "\t#  Tiêu đề # \u3000\n\u00a0 Xem trước\u2003 "
                                                << "Tiêu đề"
                                                << "Xem trước";
        QTest::newRow("preview keeps hash") << "T\n  # heading  "
                                            << "T"
                                            << "# heading";
        QTest::newRow("inner spaces kept") << "  a  b  "
                                           << "a  b"
                                           << "";
        // Both separators act as breaks and leave two empty lines to skip. Taken for a line
        // holding spaces, they would have given the fallback.
        QTest::newRow("line separator is not a space") << "\u2028\u2028T"
                                                       << "T"
                                                       << "";
        const QString longLine(500, u'x');
        // Neither part is cut to a display length; shortening is left to whoever shows it.
        QTest::newRow("never shortened") << longLine + "\n" + longLine << longLine << longLine;
    }

    void titleAndPreview()
    {
        QFETCH(QString, text);
        const Note note(QStringLiteral("/n.md"), text, QDateTime::currentDateTimeUtc());
        QTEST(note.title(), "title");
        QTEST(note.preview(), "preview");
    }

    void fallbackFollowsLanguage()
    {
        // The first line is nothing but a hash and a space, so the title has to be the fallback.
        const Note note(QStringLiteral("/n.md"), QStringLiteral("# \n"), QDateTime());
        Lang::shared().setChoice(AppLanguage::En);
        // The title is worked out at each call, so one constant note answers in whichever language
        // is set.
        const QString english = note.title();
        // Set back before the checks: a failed check returns at once and would leave English on
        // for the tests after it.
        useVietnamese();
        QCOMPARE(english, QStringLiteral("New note"));
        QCOMPARE(note.title(), QStringLiteral("Ghi chú mới"));
    }

    void defaults()
    {
        const Note note(QStringLiteral("/a.md"), QStringLiteral("t"),
                        QDateTime::currentDateTimeUtc());
        QCOMPARE(note.diskModified, Note::distantPast());
        QCOMPARE(note.diskModified.date(), QDate(1, 1, 1));
        // The bound lies about a thousand years before 1970. The LL suffix makes the whole product
        // 64-bit; its size, about 3.15e13, would overflow an int.
        QVERIFY(note.diskModified < QDateTime::fromMSecsSinceEpoch(-1000LL * 86400 * 365 * 1000));
        QVERIFY(note.diskText.isEmpty());
        QCOMPARE(note.id(), QStringLiteral("/a.md"));
    }

    void equality_data()
    {
        // The number picks the one member that the test changes.
        QTest::addColumn<int>("field");
        QTest::newRow("path") << 0;
        QTest::newRow("text") << 1;
        QTest::newRow("modified") << 2;
        QTest::newRow("diskModified") << 3;
        QTest::newRow("diskText") << 4;
    }

    void equality()
    {
        QFETCH(int, field);
        // A fixed time keeps the rows independent of the clock.
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
        const Note base(QStringLiteral("/a.md"), QStringLiteral("x"), t, t, QStringLiteral("x"));
        Note other = base;
        // The untouched copy must be equal first, so that the later difference can come from the
        // changed member alone.
        QVERIFY(other == base);
        switch (field) {
        case 0:
            other.path = QStringLiteral("/b.md");
            break;
        case 1:
            other.text = QStringLiteral("y");
            break;
        case 2:
            // One millisecond is enough to differ: times are not rounded to seconds when compared.
            other.modified = t.addMSecs(1);
            break;
        case 3:
            other.diskModified = t.addMSecs(1);
            break;
        case 4:
            other.diskText = QStringLiteral("y");
            break;
        }
        QVERIFY(other != base);
        // Row 0 changes the path and expects different ids; rows 1 to 4 leave it and expect the
        // same id on unequal notes.
        QCOMPARE(other.id() == base.id(), field != 0);
    }
};

QUILLON_TEST_MAIN(NoteTest)
#include "NoteTest.moc"
