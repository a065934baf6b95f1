// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "lang/Format.h"

// Runs formatString against a table of cases. The formats_data slot supplies a format, its
// arguments and the exact text expected, and formats runs once per row and compares the two. The
// rows cover plain and positional directives, and what happens to a directive that has no argument
// or is not known.
class FormatTest : public QObject {
    Q_OBJECT

private slots:
    void formats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("expected");

        QTest::newRow("text") << "Xoá ghi chú “%@”?" << QVariantList{"Mua sữa"}
                              << "Xoá ghi chú “Mua sữa”?";
        // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through floating
        // point would fail here.
        QTest::newRow("integers") << "%d, %ld, %lld"
                                  << QVariantList{1, qint64(-2), qint64(9007199254740993)}
                                  << "1, -2, 9007199254740993";
        QTest::newRow("percent") << "100%% %@" << QVariantList{"x"} << "100% x";
        QTest::newRow("positional") << "%2$@ before %1$@" << QVariantList{"a", "b"} << "b before a";
        QTest::newRow("positional integer") << "%1$d/%1$d" << QVariantList{7} << "7/7";
        // Inserted text is not scanned again: the %d inside the first argument stays, and 3 goes
        // to the format's own %d.
        QTest::newRow("argument holding directives")
            << "“%@” (%d)" << QVariantList{"50%@ off %d", 3} << "“50%@ off %d” (3)";
        QTest::newRow("missing argument is empty") << "a %@ b %@" << QVariantList{"x"} << "a x b ";
        QTest::newRow("unknown directive copied") << "%s %x %" << QVariantList{"x"} << "%s %x %";
        // Positions count from 1.
        QTest::newRow("position zero copied") << "%0$@" << QVariantList{"x"} << "%0$@";
        QTest::newRow("number as text") << "v%@" << QVariantList{42} << "v42";
        QTest::newRow("no directives") << "Đóng" << QVariantList{} << "Đóng";
    }

    void formats()
    {
        QFETCH(QString, format);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, expected);
        QCOMPARE(formatString(format, arguments), expected);
    }
};

QUILLON_TEST_MAIN(FormatTest)
#include "FormatTest.moc"
