// SPDX-License-Identifier: GPL-3.0-or-later
#include "LongNames.h"
#include "StoreTestSupport.h"
#include "store/NoteNames.h"

using namespace StoreTest;

namespace {

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Creates the file at path as the store does (exclusively), so that the name counts as taken.
bool create(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write("x") == 1;
}

void useLanguage(bool english)
{
    Lang::shared().setChoice(english ? AppLanguage::En : AppLanguage::Vi);
}

} // namespace

class NoteNamesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { useVietnamese(); }
    void cleanupTestCase() { useVietnamese(); }

    // A copy of a copy is numbered instead of getting a second marker, whichever language
    // made the first one.
    void conflictOfConflict_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("copy");
        QTest::newRow("copy of a copy")
            << "n (xung đột).md" << QStringList{} << false << "n (xung đột) 2.md";
        QTest::newRow("copy of a numbered copy")
            << "n (xung đột) 4.md" << QStringList{} << false << "n (xung đột) 2.md";
        QTest::newRow("lower numbers taken")
            << "n (xung đột) 4.md" << QStringList{"n (xung đột) 2.md", "n (xung đột) 3.md"} << false
            << "n (xung đột) 5.md";
        QTest::newRow("English copy, Vietnamese interface")
            << "n (conflict).md" << QStringList{} << false << "n (xung đột) 2.md";
        QTest::newRow("Vietnamese copy, English interface")
            << "n (xung đột) 3.md" << QStringList{} << true << "n (conflict) 2.md";
        QTest::newRow("marked again and again before")
            << "n (xung đột) (xung đột) 3 (conflict).md" << QStringList{} << false
            << "n (xung đột) 2.md";
        QTest::newRow("format characters")
            << "50%@ off (xung đột).md" << QStringList{} << false << "50%@ off (xung đột) 2.md";
        QTest::newRow("a plain number is no copy")
            << "n 2.md" << QStringList{} << false << "n 2 (xung đột).md";
        QTest::newRow("marker inside the name")
            << "n (xung đột)x.md" << QStringList{} << false << "n (xung đột)x (xung đột).md";
    }

    void conflictOfConflict()
    {
        QFETCH(QString, note);
        QFETCH(QStringList, taken);
        QFETCH(bool, english);
        const QString folder = TestEnvironment::instance().makeFolder("names");
        taken.append(note);
        for (const QString &name : std::as_const(taken))
            QVERIFY(create(folder + "/" + name));
        useLanguage(english);
        const QString copy = NoteNames::conflictPath(folder + "/" + note);
        QTEST(fileNameOf(copy), "copy");
        QCOMPARE(QFileInfo(copy).path(), folder);
    }

    // Each conflict starts from the copy the last one made, as when the user goes on typing in
    // it; the language may change on the way.
    void conflictChain_data()
    {
        QTest::addColumn<int>("englishFrom"); // the first conflict under English; 0: none
        QTest::addColumn<QStringList>("copies");
        const auto numbered = [](const QString &marker, int n) {
            return n == 1 ? QStringLiteral("note (%1).md").arg(marker)
                          : QStringLiteral("note (%1) %2.md").arg(marker).arg(n);
        };
        QStringList vietnamese, english, switched;
        for (int n = 1; n <= 20; ++n) {
            vietnamese << numbered(QStringLiteral("xung đột"), n);
            english << numbered(QStringLiteral("conflict"), n);
            switched << (n < 8 ? numbered(QStringLiteral("xung đột"), n)
                               : numbered(QStringLiteral("conflict"), n - 6));
        }
        QTest::newRow("Vietnamese") << 0 << vietnamese;
        QTest::newRow("English") << 1 << english;
        QTest::newRow("English from the 8th") << 8 << switched;
    }

    void conflictChain()
    {
        QFETCH(int, englishFrom);
        QFETCH(QStringList, copies);
        const QString folder = TestEnvironment::instance().makeFolder("chain");
        QString note = folder + "/note.md";
        QVERIFY(create(note));
        for (int round = 1; round <= copies.size(); ++round) {
            useLanguage(englishFrom > 0 && round >= englishFrom);
            const QString copy = NoteNames::conflictPath(note);
            QCOMPARE(fileNameOf(copy), copies.at(round - 1));
            QVERIFY2(create(copy), qPrintable(copy));
            note = copy;
        }
    }

    // Names of nearly NAME_MAX bytes: every name made from them still fits, ends between two
    // characters and keeps the marker, the number and the extension.
    void longNames_data()
    {
        QTest::addColumn<QString>("note");
        const QString e = QStringLiteral("ệ");                            // three bytes
        const QString d = QStringLiteral("đ");                            // two bytes
        const QString outsideBmp = QString::fromUtf8("\xf0\x9f\x98\x80"); // a surrogate pair
        QTest::newRow("250 bytes, ệ") << LongNames::make(250, e, 0);
        QTest::newRow("250 bytes, a then ệ") << LongNames::make(250, e, 1);
        QTest::newRow("250 bytes, aa then ệ") << LongNames::make(250, e, 2);
        QTest::newRow("250 bytes, đ") << LongNames::make(250, d, 0);
        QTest::newRow("250 bytes, outside the BMP") << LongNames::make(250, outsideBmp, 1);
        QTest::newRow("255 bytes, ệ") << LongNames::make(255, e, 0);
        QTest::newRow("255 bytes, a then ệ") << LongNames::make(255, e, 1);
        QTest::newRow("255 bytes, outside the BMP") << LongNames::make(255, outsideBmp, 2);
    }

    void longNames()
    {
        QFETCH(QString, note);
        QVERIFY(LongNames::bytesOf(note).size() >= 250);
        const QString stem = note.chopped(3);
        const QString folder = TestEnvironment::instance().makeFolder("long");
        QVERIFY(create(folder + "/" + note));

        const QString first = NoteNames::conflictPath(folder + "/" + note);
        checkFits(first, stem, QStringLiteral(" (xung đột).md"));
        if (QTest::currentTestFailed())
            return;
        // A copy of that copy, and another copy of the note, are numbered.
        checkFits(NoteNames::conflictPath(first), stem, QStringLiteral(" (xung đột) 2.md"));
        if (QTest::currentTestFailed())
            return;
        checkFits(NoteNames::conflictPath(folder + "/" + note), stem,
                  QStringLiteral(" (xung đột) 3.md"));
        if (QTest::currentTestFailed())
            return;

        // Moved into a folder where the name is taken.
        const QString target = TestEnvironment::instance().makeFolder("long target");
        QVERIFY(create(target + "/" + note));
        const auto moved = [&] {
            return QFile::decodeName(NoteNames::movedPath(QFile::encodeName(target),
                                                          QFile::encodeName(folder + "/" + note)));
        };
        checkFits(moved(), stem, QStringLiteral(" 2.md"));
        if (QTest::currentTestFailed())
            return;
        checkFits(moved(), stem, QStringLiteral(" 3.md"));
    }

private:
    // path is stem + tail, or when that is too long, the longest start of stem that fits with
    // tail; then the file is made there.
    static void checkFits(const QString &path, const QString &stem, const QString &tail)
    {
        const QByteArray name = LongNames::bytesOf(fileNameOf(path));
        const QByteArray whole = LongNames::bytesOf(stem + tail);
        QVERIFY2(name.size() <= LongNames::nameMax, name.constData());
        QVERIFY2(LongNames::isValidUtf8(name), name.toHex().constData());
        QVERIFY2(name.endsWith(LongNames::bytesOf(tail)), name.constData());
        if (whole.size() <= LongNames::nameMax) {
            QCOMPARE(name, whole);
        } else {
            QVERIFY2(whole.startsWith(name.chopped(LongNames::bytesOf(tail).size())),
                     name.constData());
            QVERIFY2(name.size() > LongNames::nameMax - 4, name.constData()); // one character cut
        }
        QVERIFY2(create(path), name.constData());
    }
};

QUILLON_TEST_MAIN(NoteNamesTest)
#include "NoteNamesTest.moc"
