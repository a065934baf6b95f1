// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"

#include "desktop/ExecArgument.h"
#include "desktop/shortcuts/GVariantText.h"
#include "desktop/shortcuts/GnomeCustomShortcut.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>

namespace {

const QString kMediaKeys = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
// Used with a path after a colon (schema:path), because one schema describes every custom shortcut
// and the path picks the entry.
const QString kCustomSchema =
    QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding");
const QString kOtherPath =
    QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");
const QString kThirdPath =
    QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom1/");

// The real gsettings on the test's own keyfile backend (GSETTINGS_BACKEND=keyfile, set in main).
QString gsettings(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("gsettings"), arguments);
    // A timeout, a program that does not start and a non-zero exit code all end here. The marker
    // differs from the empty output of a successful "set", so a comparison with an empty string
    // catches the failure.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning() << "gsettings" << arguments << process.readAllStandardError();
        return QStringLiteral("<failed>");
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The list that says which entries exist. An entry's own values live under its path and can be
// there without being listed.
QStringList customPaths()
{
    return GVariantText::strings(
        gsettings({QStringLiteral("get"), kMediaKeys, QStringLiteral("custom-keybindings")}));
}

void setCustomPaths(const QStringList &paths)
{
    gsettings({QStringLiteral("set"), kMediaKeys, QStringLiteral("custom-keybindings"),
               GVariantText::stringList(paths)});
}

// gsettings prints the value as quoted text; it is parsed as a list of one, and value(0) gives an
// empty string when nothing was parsed.
QString entryValue(const QString &path, const QString &key)
{
    return GVariantText::strings(
               gsettings({QStringLiteral("get"), kCustomSchema + u':' + path, key}))
        .value(0);
}

// Writes the entry's values only; the path must also go into the list through setCustomPaths() to
// count as a shortcut. The command "true" does nothing if it is ever run.
void setEntry(const QString &path, const QString &name, const QString &binding)
{
    const QString schema = kCustomSchema + u':' + path;
    gsettings({QStringLiteral("set"), schema, QStringLiteral("name"), GVariantText::string(name)});
    gsettings({QStringLiteral("set"), schema, QStringLiteral("command"),
               GVariantText::string(QStringLiteral("true"))});
    gsettings(
        {QStringLiteral("set"), schema, QStringLiteral("binding"), GVariantText::string(binding)});
}

// The path mixes a space, non-ASCII letters, double quotes, an apostrophe and a dollar sign, so
// that a mistake in either layer of quoting changes the text read back.
const DesktopShortcut::Entry kEntry{
    QStringLiteral("Quillon"),
    ExecArgument::quoted(QStringLiteral("/opt/Ghi chú \"mới\"/it's $HOME/quillon")) +
        QStringLiteral(" --toggle")};

} // namespace

using Status = DesktopShortcut::Look::Status;
// Lets the test data tables hold a Status column.
Q_DECLARE_METATYPE(Status)

class GnomeCustomShortcutTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Every case starts from GNOME's defaults.
        QFile::remove(TestEnvironment::instance().configHome() +
                      QStringLiteral("/glib-2.0/settings/keyfile"));
        // init() also runs before each data row, so this stops a row at once if entries of an
        // earlier one are still listed.
        QCOMPARE(customPaths(), QStringList());
    }

    void sameAccelerator_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("as written") << "<Control><Alt>n"
                                    << "<Control><Alt>n" << true;
        // Primary is another name for Control, and neither the order of the modifiers nor the case
        // of the key counts.
        QTest::newRow("other order, aliases, case") << "<Control><Alt>n"
                                                    << "<Alt><Primary>N" << true;
        QTest::newRow("ctrl") << "<Control><Alt>n"
                              << "<Ctrl><Alt>n" << true;
        QTest::newRow("one modifier more") << "<Control><Alt>n"
                                           << "<Shift><Control><Alt>n" << false;
        QTest::newRow("other key") << "<Control><Alt>n"
                                   << "<Control><Alt>m" << false;
        // An empty binding means no key at all, so two of them must not look like a clash.
        QTest::newRow("empty binding") << ""
                                       << "" << false;
    }

    void sameAccelerator()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(GnomeCustomShortcut::sameAccelerator(a, b), same);
    }

    // The settings as the user has them decide: ours already there, the key held by another
    // custom shortcut or by a binding of GNOME's own, or free; only free lets add() write, and
    // then it keeps every other entry as it was.
    void looksAndAdds_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("otherBinding");
        QTest::addColumn<QString>("wmBinding");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("holder");
        QTest::newRow("no bindings") << QStringList() << ""
                                     << "" << Status::Free << "";
        QTest::newRow("another key bound") << QStringList{kOtherPath} << "<Super>t"
                                           << "" << Status::Free << "";
        // Only the path is listed here; no name, command or binding is written for it. Being in
        // the list is thus enough for look() to answer Ours.
        QTest::newRow("ours present")
            << QStringList{kOtherPath, GnomeCustomShortcut::entryPath()} << "<Super>t"
            << "" << Status::Ours << "";
        // The same keys as <Control><Alt>n in another spelling, so comparing plain text would miss
        // the clash. The holder is the entry's name, which looksAndAdds() sets to Terminal.
        QTest::newRow("another custom shortcut holds the key")
            << QStringList{kOtherPath} << "<Alt><Primary>N"
            << "" << Status::Taken << "Terminal";
        // This setting is a list of accelerators, hence the brackets. The holder reported is the
        // settings key, as there is no entry name to show.
        QTest::newRow("the window manager holds the key")
            << QStringList() << ""
            << "['<Ctrl><Alt>n']" << Status::Taken << "minimize";
    }

    void looksAndAdds()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, otherBinding);
        QFETCH(QString, wmBinding);
        QFETCH(Status, status);
        QFETCH(QString, holder);
        if (!otherBinding.isEmpty())
            setEntry(kOtherPath, QStringLiteral("Terminal"), otherBinding);
        if (!wmBinding.isEmpty())
            gsettings({QStringLiteral("set"), QStringLiteral("org.gnome.desktop.wm.keybindings"),
                       QStringLiteral("minimize"), wmBinding});
        setCustomPaths(before);

        GnomeCustomShortcut shortcut(QStringLiteral("<Control><Alt>n"));
        const DesktopShortcut::Look look = shortcut.look();
        QCOMPARE(look.status, status);
        QCOMPARE(look.holder, holder);

        QString failure;
        const bool added = shortcut.add(kEntry, &failure);
        // A taken key must leave everything alone: the list is unchanged and our entry's binding
        // is still empty, so add() may not write part of the entry before it refuses.
        if (status == Status::Taken) {
            QVERIFY(!added);
            QVERIFY2(failure.contains(holder), qPrintable(failure));
            QCOMPARE(customPaths(), before);
            QCOMPARE(entryValue(GnomeCustomShortcut::entryPath(), QStringLiteral("binding")),
                     QString());
            return;
        }
        QVERIFY2(added, qPrintable(failure));
        // Our path goes at the end, and only once: a list of custom0 becomes custom0 and ours,
        // while a list that already holds ours stays as it is.
        QStringList expected = before;
        if (!expected.contains(GnomeCustomShortcut::entryPath()))
            expected << GnomeCustomShortcut::entryPath();
        QCOMPARE(customPaths(), expected);
        // Checked for Free alone, because in the Ours row the test wrote no values for our entry
        // that could be compared.
        if (status == Status::Free) {
            // Read back through gsettings as the settings daemon would: quotes, $, ' and
            // non-ASCII survive both the command line and the settings' own quoting.
            const QString ours = GnomeCustomShortcut::entryPath();
            QCOMPARE(entryValue(ours, QStringLiteral("name")), kEntry.name);
            QCOMPARE(entryValue(ours, QStringLiteral("command")), kEntry.command);
            QCOMPARE(entryValue(ours, QStringLiteral("binding")),
                     QStringLiteral("<Control><Alt>n"));
        }
        if (!otherBinding.isEmpty())
            QCOMPARE(entryValue(kOtherPath, QStringLiteral("binding")), otherBinding);
        QCOMPARE(shortcut.look().status, Status::Ours);
    }

    void undoRemovesOnlyOurs()
    {
        GnomeCustomShortcut shortcut(QStringLiteral("<Control><Alt>n"));
        setEntry(kOtherPath, QStringLiteral("Terminal"), QStringLiteral("<Super>t"));
        setCustomPaths({kOtherPath});
        QString error;
        QVERIFY2(shortcut.add(kEntry, &error), qPrintable(error));
        // The user adds another shortcut after ours.
        setEntry(kThirdPath, QStringLiteral("Files"), QStringLiteral("<Super>e"));
        // The list is now custom0, ours, custom1. Ours sits in the middle, so putting back the
        // list from before add() or dropping the last element would lose the user's new shortcut.
        setCustomPaths(customPaths() << kThirdPath);

        QVERIFY2(shortcut.remove(&error), qPrintable(error));
        QCOMPARE(customPaths(), (QStringList{kOtherPath, kThirdPath}));
        const QString ours = GnomeCustomShortcut::entryPath();
        // Taking the path off the list is not enough; the entry's values must be gone as well.
        for (const QString &key :
             {QStringLiteral("name"), QStringLiteral("command"), QStringLiteral("binding")})
            QCOMPARE(entryValue(ours, key), QString());
        QCOMPARE(entryValue(kOtherPath, QStringLiteral("binding")), QStringLiteral("<Super>t"));
        QCOMPARE(entryValue(kThirdPath, QStringLiteral("name")), QStringLiteral("Files"));
        QCOMPARE(shortcut.look().status, Status::Free);
        // Again: nothing of ours is left, and nothing else goes.
        QVERIFY2(shortcut.remove(&error), qPrintable(error));
        QCOMPARE(customPaths(), (QStringList{kOtherPath, kThirdPath}));
    }

    void noGsettingsIsAnError()
    {
        // A folder where the program should be: it cannot start.
        const QString folder = TestEnvironment::instance().makeFolder(QStringLiteral("gsettings"));
        // The second argument is the program to run in place of the usual gsettings.
        GnomeCustomShortcut shortcut(QStringLiteral("<Control><Alt>n"), folder);
        QVERIFY(!GnomeCustomShortcut::isAvailable(folder));
        const DesktopShortcut::Look look = shortcut.look();
        // Unknown, not Free: settings that could not be read say nothing about whether the key is
        // in use.
        QCOMPARE(look.status, Status::Unknown);
        QVERIFY(!look.error.isEmpty());
        QString error;
        QVERIFY(!shortcut.add(kEntry, &error));
        QVERIFY(!error.isEmpty());
        // Read with the real gsettings, to show that the failed add() left the list empty.
        QCOMPARE(customPaths(), QStringList());
    }

    void textFormat_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "abc";
        // Both kinds of quote are in the text, so whichever one encloses it, something inside
        // needs escaping.
        QTest::newRow("quotes and backslashes") << "it's \"x\" \\ y";
        QTest::newRow("non-ASCII and a line break") << "Ghi chú\nmới";
    }

    // What we write, gsettings reads as the same text, and what it prints we read back.
    void textFormat()
    {
        QFETCH(QString, value);
        const QString schema = kCustomSchema + u':' + kOtherPath;
        // A successful "set" prints nothing, so empty output here means that gsettings accepted
        // the quoted text.
        QCOMPARE(gsettings({QStringLiteral("set"), schema, QStringLiteral("name"),
                            GVariantText::string(value)}),
                 QString());
        QCOMPARE(entryValue(kOtherPath, QStringLiteral("name")), value);
        // The same text as a list element, with a second one after it to show that the text does
        // not break the separation between elements. The setting takes any strings, not just
        // paths.
        setCustomPaths({value, QStringLiteral("second")});
        QCOMPARE(customPaths(), (QStringList{value, QStringLiteral("second")}));
    }
};

int main(int argc, char **argv)
{
    // The environment is prepared before the application object and before the first gsettings
    // run, since child processes inherit it as it is when they start.
    TestEnvironment::instance();
    // The settings go to a keyfile under the test's own XDG_CONFIG_HOME, never to dconf.
    qputenv("GSETTINGS_BACKEND", "keyfile");
    QCoreApplication app(argc, argv);
    // Both are needed: the program can be installed without the schemas that these settings belong
    // to.
    if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty() ||
        !GnomeCustomShortcut::isAvailable()) {
        std::printf("SKIP: gsettings or the GNOME settings daemon's schemas are not installed\n");
        // The same value as XServer::skipCode, which CTest reports as skipped rather than failed.
        return 77;
    }
    GnomeCustomShortcutTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "GnomeCustomShortcutTest.moc"
