// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "lang/StringsFile.h"

#include <QStringEncoder>

using Table = StringsFile::Table;
// Lets a Table travel through the QVariant-based test columns used by addColumn and QFETCH.
Q_DECLARE_METATYPE(Table)

class StringsFileTest : public QObject {
    Q_OBJECT

private slots:
    void parses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Table>("expected");

        // Empty input is a valid table without entries, unlike malformed input, which gives no
        // table at all.
        QTest::newRow("empty file") << QByteArray() << Table{};
        QTest::newRow("only comments") << QByteArray("/* a */\n// b\n  ") << Table{};
        QTest::newRow("one pair") << QByteArray("\"Đóng\" = \"Close\";")
                                  << Table{{"Đóng", "Close"}};
        // Line breaks count as plain spacing, even around the equals sign, and a comment may
        // follow an entry on its line.
        QTest::newRow("comments and spacing")
            << QByteArray("/* header\n * more */\n\"a\"=\"b\" ; // trailing\n\"c\"\n=\n\"d\";")
            << Table{{"a", "b"}, {"c", "d"}};
        QTest::newRow("escapes") << QByteArray(R"("k" = "line\nnext\t\"q\" \\ \U00e9\u0111 \101";)")
                                 << Table{{"k", "line\nnext\t\"q\" \\ é\u0111 A"}};
        // The two escapes are halves of one character: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600.
        QTest::newRow("surrogate pair")
            << QByteArray(R"("k" = "\UD83D\UDE00";)") << Table{{"k", "😀"}};
        QTest::newRow("key alone maps to itself") << QByteArray("\"k\";") << Table{{"k", "k"}};
        QTest::newRow("unquoted words")
            << QByteArray("key = value.1;") << Table{{"key", "value.1"}};
        QTest::newRow("last duplicate wins")
            << QByteArray("\"k\"=\"1\";\"k\"=\"2\";") << Table{{"k", "2"}};
        // The mark must be skipped, or its three bytes would become part of the first token.
        QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF\"a\"=\"b\";") << Table{{"a", "b"}};
    }

    void parses()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Table, expected);
        const std::optional<Table> table = StringsFile::parse(bytes);
        // Has to come before the dereference: on failure it leaves the function, so an empty
        // optional is never read.
        QVERIFY(table);
        QCOMPARE(*table, expected);
    }

    void utf16WithByteOrderMark_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::newRow("little endian") << int(QStringConverter::Utf16LE);
        QTest::newRow("big endian") << int(QStringConverter::Utf16BE);
    }

    void utf16WithByteOrderMark()
    {
        QFETCH(int, encoding);
        // The encoder puts the byte order mark in front by itself; the parser gets no other hint
        // about the encoding.
        QStringEncoder encoder(QStringConverter::Encoding(encoding),
                               QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encoder.encode(QStringLiteral("/* c */ \"Huỷ\" = \"Cancel\";"));
        const std::optional<Table> table = StringsFile::parse(bytes);
        QVERIFY(table);
        QCOMPARE(*table, (Table{{"Huỷ", "Cancel"}}));
    }

    void malformedGivesNoTable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Each row starts with this valid pair, so a parser that returned what it had read before
        // the error would fail.
        const QByteArray good = "\"a\" = \"b\";\n";
        QTest::newRow("missing semicolon") << good + "\"c\" = \"d\"";
        QTest::newRow("missing value") << good + "\"c\" = ;";
        // The string swallows the semicolon and runs to the end of the input.
        QTest::newRow("unterminated string") << good + "\"c\" = \"d;";
        QTest::newRow("unterminated comment") << good + "/* never closed";
        QTest::newRow("array value") << good + "\"c\" = (\"d\");";
        QTest::newRow("dictionary value") << good + "\"c\" = {\"d\" = \"e\";};";
        QTest::newRow("data value") << good + "\"c\" = <0fa1>;";
        // G is not a hex digit, so the escape has only two of its four digits.
        QTest::newRow("bad unicode escape") << good + "\"c\" = \"\\U12G4\";";
        // 0xC3 opens a two-byte sequence, but 0x28 is not a continuation byte.
        QTest::newRow("invalid UTF-8") << good + "\"c\" = \"\xC3\x28\";";
        QTest::newRow("stray text") << good + "= \"x\";";
    }

    void malformedGivesNoTable()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!StringsFile::parse(bytes));
    }

    void missingFile()
    {
        // A file that cannot be read gives no table, not an empty one.
        QVERIFY(!StringsFile::read(TestEnvironment::instance().root() + "/nothing.strings"));
    }
};

QUILLON_TEST_MAIN(StringsFileTest)
#include "StringsFileTest.moc"
