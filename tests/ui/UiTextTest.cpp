// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"

#include "ui/ChunkedText.h"
#include "ui/RowDate.h"
#include "ui/WordCount.h"
#include "ui/WordTally.h"

// The text helpers of the notes view: word count and the date of a list row.
class UiTextTest : public QObject {
    Q_OBJECT

private slots:
    void wordCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("words");

        QTest::newRow("empty") << "" << 0;
        QTest::newRow("only blanks and breaks") << " \t\n \r\n\v\f  " << 0;
        QTest::newRow("one word") << "một" << 1;
        QTest::newRow("line feed") << "a\nb" << 2;
        QTest::newRow("CR LF") << "a\r\nb" << 2;
        QTest::newRow("run of spaces") << "a     b" << 2;
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << 2;
        QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << 2;
        QTest::newRow("next line") << QStringLiteral("a\u0085b") << 2;
        QTest::newRow("no-break space") << QStringLiteral("a\u00A0b") << 2;
        QTest::newRow("ideographic space") << QStringLiteral("a\u3000b") << 2;
        QTest::newRow("thin space") << QStringLiteral("a\u2009b") << 2;
        QTest::newRow("zero-width space is no separator") << QStringLiteral("a\u200Bb") << 1;
        QTest::newRow("hyphen joins") << "a-b" << 1;
        QTest::newRow("comma joins") << "a,b" << 1;
        QTest::newRow("leading and trailing blanks") << "  Chào mừng đến   Quillon \n" << 4;
        // A space carrying a combining mark is one character whose first code point is a space.
        QTest::newRow("space with combining mark") << QStringLiteral("a \u0301") << 1;
        QTest::newRow("decomposed accents stay in the word")
            << QStringLiteral("Vie\u0323\u0302t Nam") << 2;
        QTest::newRow("astral characters") << QStringLiteral("\U0001F600 \U0001D400x") << 2;
        QTest::newRow("markdown") << "# Tiêu đề\n\n- mục một\n- mục hai" << 9;
        // A line starts a new character whatever the line before held: the mark after the
        // break is a character (a word) of its own, the one after the em space joins the space.
        QTest::newRow("mark after a line separator")
            << QStringLiteral("\u0909\u2028\u0303\u2003\u0303") << 2;
        QTest::newRow("mark after a line feed")
            << QStringLiteral("\u0909\n\u0303\u2003\u0303") << 2;
    }

    void wordCount()
    {
        QFETCH(QString, text);
        QFETCH(int, words);
        QCOMPARE(WordCount::count(text), qsizetype(words));
    }

    // The tally recounts only the changed line; the total must still be what a full count says.
    void tallyAfterAnEditAgreesWithACount_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("letter before a line separator")
            << QStringLiteral("a\u2028\u0303\u2003\u0303")
            << QStringLiteral("\u0909\u2028\u0303\u2003\u0303");
        QTest::newRow("letter before a line feed") << QStringLiteral("a\n\u0303\u2003\u0303")
                                                   << QStringLiteral("\u0909\n\u0303\u2003\u0303");
    }

    void tallyAfterAnEditAgreesWithACount()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        ChunkedText text;
        text.reset(before);
        WordTally tally;
        tally.reset(before);
        tally.replacing(text, 0, 1);
        text.replace(0, 1, QStringView(after).first(1));
        tally.replaced(text, 1);
        QCOMPARE(text.toString(), after);
        QCOMPARE(tally.words(), WordCount::count(after));
    }

    void rowDate_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // The locales' own order, separators and clock, without year, weekday or seconds.
        QTest::newRow("vi") << "vi_VN"
                            << "14:05 3 thg 5";
        QTest::newRow("en") << "en_US" << QStringLiteral("May 3, 2:05\u202FPM");
        QTest::newRow("de") << "de_DE"
                            << "3. Mai, 14:05";
    }

    void rowDate()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        const QDateTime time(QDate(2024, 5, 3), QTime(14, 5, 59), Qt::LocalTime);
        QCOMPARE(RowDate::format(time, QLocale(locale)), expected);
    }

    void rowDateOfAnInvalidTimeIsEmpty()
    {
        QVERIFY(RowDate::format(QDateTime(), QLocale(QStringLiteral("en_US"))).isEmpty());
    }
};

QUILLON_TEST_MAIN(UiTextTest)
#include "UiTextTest.moc"
