// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "desktop/LoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Tests LoginItem against real files in the config folder that TestEnvironment supplies: where the
// autostart entry lives, how a program path is quoted for it, when an entry counts as enabled, and
// what set() does on success and on failure. The tests share that one path on disk, so those that
// depend on its content first clear it through removeAutostartEntry, then put a file, a folder or
// nothing there. A failed check inside a helper leaves only the helper, while the calling test
// runs on.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

void removeAutostartEntry()
{
    const QString path = LoginItem::autostartPath();
    QFileInfo info(path);
    // The entry may be left as a folder by setReportsFailures if that test stops early, hence the
    // recursive removal. exists() follows links and is false for a dangling one, so isSymLink() is
    // asked as well.
    if (info.isDir())
        QVERIFY(QDir(path).removeRecursively());
    else if (info.exists() || info.isSymLink())
        QVERIFY(QFile::remove(path));
}

} // namespace

class LoginItemTest : public QObject {
    Q_OBJECT

private slots:
    void autostartPathFollowsXdgConfigHome()
    {
        QCOMPARE(LoginItem::autostartPath(), TestEnvironment::instance().configHome() +
                                                 QStringLiteral("/autostart/quillon.desktop"));
    }

    void execArgumentQuoting_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/usr/bin/quillon"
                               << "\"/usr/bin/quillon\"";
        QTest::newRow("space") << "/opt/My Apps/quillon"
                               << "\"/opt/My Apps/quillon\"";
        // Two layers of escaping add up here: Exec quoting turns $ into \$, then the escaping of
        // desktop entry strings doubles that backslash. The file therefore holds two backslashes
        // before the $.
        QTest::newRow("dollar") << "/a$b/quillon"
                                << "\"/a\\\\$b/quillon\"";
        QTest::newRow("double quote") << "/a\"b/quillon"
                                      << "\"/a\\\\\"b/quillon\"";
        // One backslash becomes two by Exec quoting and four by string escaping; the eight in this
        // literal are those four as C++ writes them.
        QTest::newRow("backslash") << "/a\\b/quillon"
                                   << "\"/a\\\\\\\\b/quillon\"";
        QTest::newRow("backtick") << "/a`b/quillon"
                                  << "\"/a\\\\`b/quillon\"";
        // A percent sign starts a field code in Exec, so a literal one is doubled, not given a
        // backslash: /100%/ becomes /100%%/.
        QTest::newRow("percent") << "/100%/quillon"
                                 << "\"/100%%/quillon\"";
        QTest::newRow("accents") << "/home/hà/Ứng dụng/quillon"
                                 << "\"/home/hà/Ứng dụng/quillon\"";
    }

    void execArgumentQuoting()
    {
        QFETCH(QString, program);
        QFETCH(QString, expected);
        QCOMPARE(LoginItem::execArgument(program), expected);
    }

    void enabledFollowsTheEntry_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("enabled");
        // Ends with a newline so that each row can append a further line as a key of the same
        // group.
        const QByteArray head = "[Desktop Entry]\nType=Application\nName=Quillon\nExec=quillon\n";
        QTest::newRow("plain entry") << head << true;
        QTest::newRow("hidden") << head + "Hidden=true\n" << false;
        QTest::newRow("hidden false") << head + "Hidden=false\n" << true;
        QTest::newRow("gnome switched off") << head + "X-GNOME-Autostart-enabled=false\n" << false;
        QTest::newRow("gnome switched on") << head + "X-GNOME-Autostart-enabled=true\n" << true;
        QTest::newRow("spaces around =") << head + "Hidden = true\n" << false;
        // Hidden counts only inside [Desktop Entry]; the same line under a later group must leave
        // the entry enabled.
        QTest::newRow("key of another group") << head + "[Desktop Action x]\nHidden=true\n" << true;
    }

    void enabledFollowsTheEntry()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, enabled);
        removeAutostartEntry();
        // Written by hand rather than through set(), so isEnabled() is judged on content that
        // LoginItem did not produce.
        writeFile(LoginItem::autostartPath(), content);
        QCOMPARE(LoginItem::isEnabled(), enabled);
    }

    void setWritesAValidEntryAndRemovesIt()
    {
        removeAutostartEntry();
        // With the folder gone too, set(true) can succeed only by creating it.
        QDir(TestEnvironment::instance().configHome() + QStringLiteral("/autostart"))
            .removeRecursively();
        QVERIFY(!LoginItem::isEnabled());

        // The space in the path makes the Exec check below depend on the quoting.
        const QString program = QStringLiteral("/opt/Quillon Apps/bin/quillon");
        QString error;
        QVERIFY2(LoginItem::set(true, program, &error), qPrintable(error));
        QVERIFY(LoginItem::isEnabled());
        QFile file(LoginItem::autostartPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The newlines on both ends make this match a whole line, with --autostart outside the
        // quotes as an argument of its own.
        QVERIFY2(
            text.contains(QStringLiteral("\nExec=\"/opt/Quillon Apps/bin/quillon\" --autostart\n")),
            qPrintable(text));
        // The validator is optional: without it on the PATH this check is passed over and the test
        // still goes on.
        if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
            QProcess validate;
            validate.start(QStringLiteral("desktop-file-validate"), {LoginItem::autostartPath()});
            QVERIFY(validate.waitForFinished(10000));
            QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());
        }

        // Enabling again over an entry the user switched off turns it back on.
        writeFile(LoginItem::autostartPath(),
                  "[Desktop Entry]\nType=Application\nName=Q\nHidden=true\n");
        // Shows that Hidden=true took effect, so the check after set(true) proves a change.
        QVERIFY(!LoginItem::isEnabled());
        QVERIFY2(LoginItem::set(true, program, &error), qPrintable(error));
        QVERIFY(LoginItem::isEnabled());

        QVERIFY2(LoginItem::set(false, &error), qPrintable(error));
        QVERIFY(!QFileInfo::exists(LoginItem::autostartPath()));
        QVERIFY(!LoginItem::isEnabled());
        // Disabling what is already off is no failure.
        QVERIFY2(LoginItem::set(false, &error), qPrintable(error));
    }

    void setReportsFailures()
    {
        const QString autostart =
            TestEnvironment::instance().configHome() + QStringLiteral("/autostart");
        removeAutostartEntry();
        QDir(autostart).removeRecursively();

        // A directory where the entry should be: it cannot be written, nor removed as an entry.
        QVERIFY(QDir().mkpath(LoginItem::autostartPath()));
        QVERIFY(!LoginItem::isEnabled());
        QString writeFailure;
        QVERIFY(!LoginItem::set(true, QStringLiteral("/usr/bin/quillon"), &writeFailure));
        QVERIFY(!writeFailure.isEmpty());
        QString removeFailure;
        QVERIFY(!LoginItem::set(false, &removeFailure));
        QVERIFY(!removeFailure.isEmpty());
        // The failed removal must leave the folder in place.
        QVERIFY(QFileInfo(LoginItem::autostartPath()).isDir());
        // Clears the whole path, since the next case needs a plain file under the folder's name.
        QVERIFY(QDir(autostart).removeRecursively());

        // A file where the autostart folder should be.
        writeFile(autostart, "not a folder");
        QString folderFailure;
        QVERIFY(!LoginItem::set(true, QStringLiteral("/usr/bin/quillon"), &folderFailure));
        QVERIFY(!folderFailure.isEmpty());
        QVERIFY(!LoginItem::isEnabled());
        // Left behind, this file would keep writeFile from creating the folder in any test run
        // afterwards.
        QVERIFY(QFile::remove(autostart));
    }
};

QUILLON_TEST_MAIN(LoginItemTest)
#include "LoginItemTest.moc"
