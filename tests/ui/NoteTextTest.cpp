// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"

#include "store/Note.h"
#include "store/SearchKey.h"
#include "ui/ChunkedText.h"
#include "ui/NoteText.h"
#include "ui/WordCount.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>

// Edits made in a document reach the note's text, and nothing else of it changes.
class NoteTextTest : public QObject {
    Q_OBJECT

private slots:
    // The texts cover what a document turns into a paragraph break and what it leaves alone, since
    // a note has to draw the same line between the two.
    void loadedTextMatchesTheDocument_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        // CR LF is one break but CR CR LF is two, a CR and a CR LF, so the 18 characters here
        // become 16 in the document.
        QTest::newRow("every break") << QStringLiteral("a\rb\r\nc\nd\r\r\ne\u2029f\uFDD0g\uFDD1h");
        // Breaks at the ends leave an empty first and last paragraph, which must not get lost.
        QTest::newRow("breaks at both ends") << QStringLiteral("\r\nx\r");
        // These look like breaks or blanks but stay ordinary characters, so raw() has to keep them
        // as they are.
        QTest::newRow("kept inside a line")
            << QStringLiteral("a\u2028b\u00A0c\td\uFFFCe\u000Bf\u0085g");
    }

    // raw() is the text as the document holds it, with one separator for each break; text() gives
    // back the breaks as they were loaded. Edits are reported in document positions, so the two
    // raw forms must match character for character.
    void loadedTextMatchesTheDocument()
    {
        QFETCH(QString, text);
        QTextDocument document;
        document.setPlainText(text);
        NoteText note;
        note.reset(text);
        QCOMPARE(note.raw(), document.toRawText());
        QCOMPARE(note.text(), text);
    }

    // In the document the text is a, break, b, break, c, break, d at positions 0 to 6: CR LF takes
    // one position there but two characters in the note.
    void editsKeepTheUntouchedBreaks_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("expected");
        const QString text = QStringLiteral("a\rb\r\nc\u2029d");
        // New breaks come out as CR LF here, although the first break of the text is a bare CR.
        QTest::newRow("new line after b, in the note's CR LF")
            << "enter" << QStringLiteral("a\rb\r\n\r\nc\u2029d");
        QTest::newRow("join c and d") << "join" << QStringLiteral("a\rb\r\ncd");
        QTest::newRow("delete from a to c") << "cut" << QStringLiteral("ac\u2029d");
        QTest::newRow("paste two lines at the end")
            << "paste" << QStringLiteral("a\rb\r\nc\u2029dx\r\ny");
        // CR LF is used even though the same edit removes every break that had it.
        QTest::newRow("replace everything") << "all" << QStringLiteral("x\r\ny");
        QTest::newRow("edit, then undo") << "undo" << text;
    }

    void editsKeepTheUntouchedBreaks()
    {
        QFETCH(QString, edit);
        QFETCH(QString, expected);
        // Must be the text that the expected results in the data function were worked out from.
        const QString text = QStringLiteral("a\rb\r\nc\u2029d");
        QTextDocument document;
        document.documentLayout(); // a document reports its changes only once laid out
        document.setPlainText(text);
        NoteText note;
        note.reset(text);
        NoteText read; // the same, reading only the changed characters from the document
        read.reset(text);
        // Connected after loading, because reset() has already taken that text and applying the
        // load as a change would count it twice. The document holds the new text by the time the
        // signal comes, so both notes can read the added characters from it.
        connect(&document, &QTextDocument::contentsChange, this,
                [&](int position, int removed, int added) {
            note.apply(position, removed, added, document.toRawText());
            read.apply(position, removed, added, document);
        });
        QTextCursor cursor(&document);
        if (edit == QLatin1String("enter")) {
            // Position 3 is right behind b, in front of its CR LF.
            cursor.setPosition(3);
            cursor.insertBlock();
        } else if (edit == QLatin1String("join")) {
            // Position 6 is in front of d, so the character removed is the U+2029 at 5.
            cursor.setPosition(6);
            cursor.deletePreviousChar();
        } else if (edit == QLatin1String("cut")) {
            // The selection from 1 to 4 holds a CR, b and a CR LF; the U+2029 behind c is outside
            // it and stays.
            cursor.setPosition(1);
            cursor.setPosition(4, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        } else if (edit == QLatin1String("paste")) {
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QStringLiteral("x\ny"));
        } else if (edit == QLatin1String("all")) {
            cursor.select(QTextCursor::Document);
            cursor.insertText(QStringLiteral("x\ny"));
        } else {
            // Puts "zz" in front of c and then deletes b, two separate steps that take two undos.
            // The breaks between them have to come through unchanged.
            cursor.setPosition(4);
            cursor.insertText(QStringLiteral("zz"));
            cursor.setPosition(2);
            cursor.deleteChar();
            document.undo();
            document.undo();
        }
        QCOMPARE(note.text(), expected);
        QCOMPARE(note.raw(), document.toRawText());
        QCOMPARE(read.text(), expected);
        QCOMPARE(read.raw(), document.toRawText());
        // The count kept along with the edits must equal a full count of the result.
        QCOMPARE(read.words(), WordCount::count(expected));
    }

    // The chunks under the texts: random replacements and reads, chunks cut, grown, joined and
    // emptied many times, always the same text as a plain string edited alike.
    void chunkedTextFollowsAPlainString_data()
    {
        QTest::addColumn<uint>("seed");
        QTest::addColumn<int>("loaded");   // characters of the text at first
        QTest::addColumn<int>("removing"); // at most, per edit
        QTest::addColumn<int>("inserting");
        QTest::newRow("keystrokes in a short text") << 99u << 12 << 2 << 2;
        QTest::newRow("keystrokes anywhere in a long text") << 3u << 20000 << 2 << 2;
        QTest::newRow("pastes and cuts across chunks") << 17u << 20000 << 5000 << 6000;
        QTest::newRow("cut down to nothing and grown again") << 8u << 9000 << 9000 << 300;
    }

    void chunkedTextFollowsAPlainString()
    {
        QFETCH(uint, seed);
        QFETCH(int, loaded);
        QFETCH(int, removing);
        QFETCH(int, inserting);
        QRandomGenerator random(seed);
        const auto letters = [&](int most) {
            QString text;
            for (int n = random.bounded(most + 1); n > 0; --n)
                text += QChar(u'a' + random.bounded(26));
            return text;
        };
        QString plain = QStringLiteral("đầu\ngiữa\ncuối") + letters(loaded);
        ChunkedText chunked;
        chunked.reset(plain);
        for (int step = 0; step < 2000; ++step) {
            const qsizetype from = random.bounded(int(plain.size()) + 1);
            const qsizetype removed =
                random.bounded(int(qMin<qsizetype>(plain.size() - from, removing)) + 1);
            const QString inserted = letters(inserting);
            plain.replace(from, removed, inserted);
            chunked.replace(from, removed, inserted);
            QCOMPARE(chunked.size(), plain.size());
            // Read around the change, where it was cut and joined, and anywhere else.
            for (qsizetype at : {from - 1, from, from + inserted.size() - 1, from + inserted.size(),
                                 qsizetype(random.bounded(int(plain.size()) + 1))}) {
                if (at >= 0 && at < plain.size())
                    QCOMPARE(chunked.at(at), plain.at(at));
            }
            const qsizetype start = random.bounded(int(plain.size()) + 1);
            const qsizetype count =
                random.bounded(int(qMin<qsizetype>(plain.size() - start, 5000)) + 1);
            QCOMPARE(chunked.mid(start, count), plain.mid(start, count));
        }
        QCOMPARE(chunked.toString(), plain);
    }

    // Many random edits, undos and redos: the text read change by change stays the one read from
    // the whole document, and the word count kept from the changed lines stays the full count,
    // the search key the key of the whole text. Long texts span many chunks of the index of
    // breaks, so that edits land in every part of it and across its chunks.
    void randomEditsKeepTextAndWordCount_data()
    {
        QTest::addColumn<uint>("seed");
        QTest::addColumn<int>("loaded");    // pieces of the text loaded first
        QTest::addColumn<int>("inserting"); // pieces of an inserted text, at most
        for (uint seed : {1u, 7u, 42u, 2024u, 31337u})
            QTest::addRow("seed %u", seed) << seed << 60 << 6;
        for (uint seed : {5u, 77u})
            QTest::addRow("long, seed %u", seed) << seed << 9000 << 6;
        // Pastes of thousands of characters, across the chunks of the texts and of the index of
        // breaks, and the undos that take them out again.
        for (uint seed : {11u, 404u})
            QTest::addRow("long, pastes, seed %u", seed) << seed << 9000 << 2500;
    }

    void randomEditsKeepTextAndWordCount()
    {
        QFETCH(uint, seed);
        QFETCH(int, loaded);
        QFETCH(int, inserting);
        QRandomGenerator random(seed);
        const QStringList pieces{
            QStringLiteral("a"),           QStringLiteral("bé"),     QStringLiteral(" "),
            QStringLiteral("\n"),          QStringLiteral("\r\n"),   QStringLiteral("\r"),
            QStringLiteral("\u2029"),      QStringLiteral("\u2028"), QStringLiteral("\u00A0"),
            QStringLiteral("\u0301"),      QStringLiteral("\t"),     QStringLiteral("-"),
            QStringLiteral("ư\U0001F600"), QStringLiteral("\uFDD0")};
        const auto randomText = [&](int most) {
            QString text;
            for (int n = random.bounded(most + 1); n > 0; --n)
                text += pieces.at(random.bounded(int(pieces.size())));
            return text;
        };
        const QString text = randomText(loaded);
        QTextDocument document;
        document.documentLayout();
        document.setPlainText(text);
        NoteText whole;
        whole.reset(text);
        NoteText read;
        read.reset(text);
        connect(&document, &QTextDocument::contentsChange, this,
                [&](int position, int removed, int added) {
            whole.apply(position, removed, added, document.toRawText());
            read.apply(position, removed, added, document);
        });
        for (int step = 0; step < 400; ++step) {
            const int size = document.characterCount() - 1;
            QTextCursor cursor(&document);
            cursor.setPosition(random.bounded(size + 1));
            cursor.setPosition(random.bounded(size + 1), QTextCursor::KeepAnchor);
            switch (random.bounded(7)) {
            case 0:
                document.undo();
                break;
            case 1:
                document.redo();
                break;
            case 2:
                cursor.removeSelectedText();
                break;
            case 3:
                cursor.insertBlock();
                break;
            case 4:
                // Typing after the jump: letter by letter where the cursor landed.
                cursor.clearSelection();
                for (int n = random.bounded(1, 12); n > 0; --n)
                    cursor.insertText(pieces.at(random.bounded(int(pieces.size()))));
                break;
            default:
                cursor.insertText(randomText(inserting));
                break;
            }
            QCOMPARE(read.raw(), document.toRawText());
            QCOMPARE(read.text(), whole.text());
            // Its breaks are where the document's separators are.
            NoteText again;
            again.reset(read.text());
            QCOMPARE(again.raw(), document.toRawText());
            QCOMPARE(read.words(), WordCount::count(read.text()));
            QCOMPARE(read.searchKey(), SearchKey(read.text()).bytes());
            // The head, read wherever the last change left the gap, gives the whole title and
            // preview, and no more than the lines they need.
            const Note all(QString(), read.text(), {});
            const Note head(QString(), read.head(), {});
            QCOMPARE(head.title(), all.title());
            QCOMPARE(head.preview(), all.preview());
            QVERIFY(all.text.startsWith(head.text));
        }
    }
};

// Text documents need fonts and so a GUI application, but there are no widgets here that would
// need a QApplication.
QUILLON_TEST_MAIN_WITH(QGuiApplication, NoteTextTest)
#include "NoteTextTest.moc"
