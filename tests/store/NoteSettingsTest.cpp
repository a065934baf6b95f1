// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"

using namespace StoreTest;

namespace {

// Checks which folder paths NoteStore::isSafeFolder accepts and which folder a store opens for a
// given stored setting. Each _data slot fills a table, and the slot of the same name runs once per
// row. folderSafety judges bare path strings, while startFolder goes the whole way: it stores the
// value, makes a chosen folder, builds a store from NoteSettings::chosenFolder and reads the
// result back. Paths are built from the test environment's home, so the expected values follow
// from it.
QString home()
{
    return TestEnvironment::instance().home();
}

} // namespace

// Which folder the notes live in: what counts as a safe place, and the one opened at start.
class NoteSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useVietnamese(); }
    // Runs before every data row, so a folder stored by one row of startFolder cannot reach the
    // next.
    void init() { settings().clear(); }

    void folderSafety_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("safe");
        const QString h = home();
        QTest::newRow("empty") << "" << false;
        QTest::newRow("relative") << "notes" << false;
        QTest::newRow("tilde") << "~/notes" << false;
        QTest::newRow("root") << "/" << false;
        QTest::newRow("home itself") << h << false;
        QTest::newRow("home with slash") << h + "/" << false;
        QTest::newRow("home dot") << h + "/." << false;
        // Dot segments are resolved before judging: this path comes out as the home folder itself,
        // which is refused.
        QTest::newRow("down and up to home") << h + "/Notes/.." << false;
        QTest::newRow("above home") << h + "/../other" << false;
        // For a home of /h/me this is /h/mex/Notes: it begins with the same characters but lies
        // beside home, so a bare prefix test would wrongly accept it.
        QTest::newRow("sibling sharing the prefix") << h + "x/Notes" << false;
        QTest::newRow("below home") << h + "/Notes" << true;
        QTest::newRow("below home, trailing slash") << h + "/Notes/" << true;
        QTest::newRow("below home, doubled slash") << h + "//Notes" << true;
        QTest::newRow("below home via ..") << h + "/a/../Notes" << true;
        QTest::newRow("below home via .") << h + "/./Notes/." << true;
        QTest::newRow("media root") << "/media" << false;
        QTest::newRow("media root slash") << "/media/" << false;
        QTest::newRow("media child") << "/media/usb/Notes" << true;
        QTest::newRow("run media root") << "/run/media" << false;
        QTest::newRow("run media child") << "/run/media/me/disk" << true;
        QTest::newRow("mnt root") << "/mnt/" << false;
        QTest::newRow("mnt child") << "/mnt/data" << true;
        QTest::newRow("Volumes root") << "/Volumes" << false;
        QTest::newRow("Volumes child") << "/Volumes/X" << true;
        QTest::newRow("escape from media") << "/media/../etc" << false;
        QTest::newRow("mount root lookalike") << "/mediax/a" << false;
        QTest::newRow("run alone") << "/run/user" << false;
        QTest::newRow("outside home") << "/tmp/notes" << false;
        QTest::newRow("case differs") << "/MEDIA/usb" << false;
    }

    void folderSafety()
    {
        QFETCH(QString, path);
        QTEST(NoteStore::isSafeFolder(path), "safe");
    }

    void startFolder_data()
    {
        // A QVariant, so that an invalid value can stand for a key that was never written.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");
        const QString h = home();
        const QString fallback = TestEnvironment::instance().dataHome() + "/Quillon/Notes";
        QTest::newRow("nothing stored") << QVariant() << fallback;
        QTest::newRow("relative") << QVariant("Notes") << fallback;
        QTest::newRow("home itself") << QVariant(h) << fallback;
        QTest::newRow("outside home")
            << QVariant(TestEnvironment::instance().root() + "/x") << fallback;
        QTest::newRow("inside home") << QVariant(h + "/Sync/Notes") << h + "/Sync/Notes";
        // "." goes, "b/.." cancels out and the trailing slash is cut, which leaves /a/Notes below
        // home.
        QTest::newRow("standardised") << QVariant(h + "/a/./b/../Notes/") << h + "/a/Notes";
    }

    void startFolder()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        if (stored.isValid())
            settings().setValue(NoteSettings::folderKey, stored);
        // Only the default folder is made by the load; a chosen one must be there already.
        const bool chosen = expected != TestEnvironment::instance().dataHome() + "/Quillon/Notes";
        if (chosen)
            QVERIFY(QDir().mkpath(expected));
        NoteStore store(NoteSettings::chosenFolder(settings()));
        QCOMPARE(store.folder(), expected);
        QVERIFY(QFileInfo(expected).isDir());                        // created by the load
        // With nothing stored both sides are invalid, so this also shows that the default folder
        // is not written into the settings.
        QCOMPARE(settings().value(NoteSettings::folderKey), stored); // a refused value stays
        QVERIFY(!store.message());
    }
};

QUILLON_TEST_MAIN(NoteSettingsTest)
#include "NoteSettingsTest.moc"
