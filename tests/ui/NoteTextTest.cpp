#include "TestEnvironment.h"

#include "ui/NoteText.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

// Edits made in a document reach the note's text, and nothing else of it changes.
class NoteTextTest : public QObject {
    Q_OBJECT

private slots:
    void loadedTextMatchesTheDocument_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("every break") << QStringLiteral("a\rb\r\nc\nd\r\r\ne\u2029f\uFDD0g\uFDD1h");
        QTest::newRow("breaks at both ends") << QStringLiteral("\r\nx\r");
        QTest::newRow("kept inside a line") << QStringLiteral("a\u2028b\u00A0c\td\uFFFCe\u000Bf\u0085g");
    }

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

    void editsKeepTheUntouchedBreaks_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("expected");
        const QString text = QStringLiteral("a\rb\r\nc\u2029d");
        QTest::newRow("new line after b, in the note's CR LF") << "enter" << QStringLiteral("a\rb\r\n\r\nc\u2029d");
        QTest::newRow("join c and d") << "join" << QStringLiteral("a\rb\r\ncd");
        QTest::newRow("delete from a to c") << "cut" << QStringLiteral("ac\u2029d");
        QTest::newRow("paste two lines at the end") << "paste" << QStringLiteral("a\rb\r\nc\u2029dx\r\ny");
        QTest::newRow("replace everything") << "all" << QStringLiteral("x\r\ny");
        QTest::newRow("edit, then undo") << "undo" << text;
    }

    void editsKeepTheUntouchedBreaks()
    {
        QFETCH(QString, edit);
        QFETCH(QString, expected);
        const QString text = QStringLiteral("a\rb\r\nc\u2029d");
        QTextDocument document;
        document.documentLayout(); // a document reports its changes only once laid out
        document.setPlainText(text);
        NoteText note;
        note.reset(text);
        connect(&document, &QTextDocument::contentsChange, this,
                [&](int position, int removed, int added) {
                    note.apply(position, removed, added, document.toRawText());
                });
        QTextCursor cursor(&document);
        if (edit == QLatin1String("enter")) {
            cursor.setPosition(3);
            cursor.insertBlock();
        } else if (edit == QLatin1String("join")) {
            cursor.setPosition(6);
            cursor.deletePreviousChar();
        } else if (edit == QLatin1String("cut")) {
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
            cursor.setPosition(4);
            cursor.insertText(QStringLiteral("zz"));
            cursor.setPosition(2);
            cursor.deleteChar();
            document.undo();
            document.undo();
        }
        QCOMPARE(note.text(), expected);
        QCOMPARE(note.raw(), document.toRawText());
    }
};

QUILLON_TEST_MAIN_WITH(QGuiApplication, NoteTextTest)
#include "NoteTextTest.moc"
