// SPDX-License-Identifier: GPL-3.0-or-later
// A move of all notes that fails part way, while another program takes the old name of a note
// that was already moved: the note must come back where the user sees it.
#include "StoreTestSupport.h"
#include "store/NoteFiles.h"

#include <QScopeGuard>

using namespace StoreTest;

namespace {

const QStringList names = {"1.md", "2.md", "3.md", "4.md", "5.md"};

// Five notes, each holding its own name; 3.md then disappears, so the third move fails.
QString makeFolderFailingAtThree(const QString &name)
{
    const QString folder = TestEnvironment::instance().makeFolder(name);
    qint64 time = 1700000000;
    for (const QString &note : names) {
        writeText(folder + "/" + note, note);
        setModified(folder + "/" + note, time--);
    }
    return folder;
}

QStringList texts(const QList<Note> &notes)
{
    QStringList all;
    for (const Note &note : notes)
        all.append(note.text);
    all.sort();
    return all;
}

// Plays another program that takes names in the old folder right after 1.md left it.
void takeNamesAfterFirstMove(const QString &folder, const QStringList &taken)
{
    const QByteArray first = QFile::encodeName(folder + "/1.md");
    NoteFiles::setAfterMoveHook([=](const QByteArray &from) {
        if (from != first)
            return;
        for (const QString &name : taken) {
            if (name.endsWith(u'/'))
                QDir().mkpath(folder + "/" + name);
            else
                writeText(folder + "/" + name, "other program");
        }
    });
}

} // namespace

class NoteStoreMoveBackTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useVietnamese(); }
    void init() { settings().clear(); }
    void cleanup() { NoteFiles::setAfterMoveHook({}); }

    void takenNameGoesBackUnderFreeName_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("wentBackAs");
        QTest::addColumn<QStringList>("otherNotes"); // notes of the other program

        QTest::newRow("a file at the old name")
            << QStringList{"1.md"} << "1 2.md" << QStringList{"other program"};
        QTest::newRow("a folder at the old name")
            << QStringList{"1.md/"} << "1 2.md" << QStringList{};
        QTest::newRow("the old name and the next free one")
            << QStringList{"1.md", "1 2.md"} << "1 3.md"
            << QStringList{"other program", "other program"};
    }

    void takenNameGoesBackUnderFreeName()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, wentBackAs);
        QFETCH(QStringList, otherNotes);
        const QString folder = makeFolderFailingAtThree(QTest::currentDataTag());
        auto store = openStore(folder);
        QFile::remove(folder + "/3.md");
        takeNamesAfterFirstMove(folder, taken);

        const QString target =
            TestEnvironment::instance().makeFolder(QStringLiteral("to ") + QTest::currentDataTag());
        const std::optional<QString> result = StoreTest::moveRefusal(*store, target);

        QVERIFY(result);
        const QStringList lines = result->split(u'\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY2(opensAsRefusedMove(lines, "3.md"), qPrintable(*result));
        QCOMPARE(lines.at(2),
                 QStringLiteral("“1.md” đã về thư mục cũ với tên “%1”.").arg(wentBackAs));

        QCOMPARE(folderEntries(target), QStringList{});
        QCOMPARE(readText(folder + "/" + wentBackAs), QStringLiteral("1.md"));
        QCOMPARE(readText(folder + "/2.md"), QStringLiteral("2.md"));
        QCOMPARE(store->folder(), folder);
        QStringList expected = QStringList{"1.md", "2.md", "4.md", "5.md"} + otherNotes;
        expected.sort();
        QCOMPARE(texts(store->notes()), expected);
        QVERIFY(find(*store, folder + "/" + wentBackAs));
    }

    // Nothing can go back into an old folder that was replaced by a file: the message says where
    // the note is, and the note stays there untouched.
    void noWayBackSaysWhere()
    {
        const QString folder = makeFolderFailingAtThree("gone");
        auto store = openStore(folder);
        QFile::remove(folder + "/3.md");
        const QString target = TestEnvironment::instance().makeFolder("to gone");
        const QString aside = folder + " aside";
        const QByteArray second = QFile::encodeName(folder + "/2.md");
        NoteFiles::setAfterMoveHook([&](const QByteArray &from) {
            if (from != second)
                return;
            QVERIFY(QDir().rename(folder, aside));
            writeText(folder, "a file where the folder was");
        });

        const std::optional<QString> result = StoreTest::moveRefusal(*store, target);

        QVERIFY(result);
        const QStringList lines = result->split(u'\n');
        QCOMPARE(lines.size(), 4);
        QVERIFY2(opensAsRefusedMove(lines, "3.md"), qPrintable(*result));
        QCOMPARE(lines.at(2),
                 QStringLiteral("“2.md” không về được thư mục cũ, vẫn ở: %1/2.md").arg(target));
        QCOMPARE(lines.at(3),
                 QStringLiteral("“1.md” không về được thư mục cũ, vẫn ở: %1/1.md").arg(target));
        QCOMPARE(folderEntries(target), QStringList({"1.md", "2.md"}));
        QCOMPARE(readText(target + "/1.md"), QStringLiteral("1.md"));
        QCOMPARE(folderEntries(aside), QStringList({"4.md", "5.md"}));
        QCOMPARE(store->folder(), folder);
    }
};

QUILLON_TEST_MAIN(NoteStoreMoveBackTest)
#include "NoteStoreMoveBackTest.moc"
