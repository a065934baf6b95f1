// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrivateBus.h"
#include "TestEnvironment.h"

#include "desktop/FileReveal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

// Stands in for the desktop's file manager on a private session bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One element for each ShowItems call, so the size counts calls.
    QList<QStringList> shown;

public slots:
    // Exported by its own name and argument types, so renaming the slot or changing its signature
    // breaks the D-Bus method.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown.append(uris);
    }
};

// Receives what would have been handed to the desktop's URL opener.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }
};

class FileRevealTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!m_bus.start(TestEnvironment::instance().root()))
            QSKIP("dbus-daemon is not available");
        m_address = m_bus.address();
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        // From here on QDesktopServices::openUrl() hands file URLs to m_opened instead of starting
        // a program.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void init() { m_opened.urls.clear(); }

    void asksTheFileManagerToSelectTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("plain") << "note.md"
                               << "note.md";
        // The name must be escaped inside the URI: % becomes %25, a space %20 and # %23, since a
        // bare # would start a fragment and cut the name short.
        QTest::newRow("spaces and percent") << "50% off #1.md"
                                            << "50%25%20off%20%231.md";
        QTest::newRow("accented") << "Việc cần làm.md"
                                  << "Vi%E1%BB%87c%20c%E1%BA%A7n%20l%C3%A0m.md";
        QTest::newRow("looks like an option") << "--help.md"
                                              << "--help.md";
    }

    void asksTheFileManagerToSelectTheFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, encoded);
        // A named connection of its own, apart from sessionBus(), so the call crosses the bus as
        // it would between two programs.
        QDBusConnection service =
            QDBusConnection::connectToBus(m_address, QStringLiteral("fake-file-manager"));
        FakeFileManager manager;
        // The object is registered before the name is claimed, so a caller that sees the name also
        // finds the object.
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

        const QString folder = TestEnvironment::instance().makeFolder(QStringLiteral("reveal"));
        FileReveal::reveal(folder + u'/' + name);
        QTRY_COMPARE(manager.shown.size(), 1);
        // Only the folder part is encoded with QUrl here; the file name is compared with the text
        // written out in the data row.
        QCOMPARE(
            manager.shown.first(),
            QStringList{QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded) + u'/' + encoded});
        QVERIFY(m_opened.urls.isEmpty());

        // The name is given up by hand so that the next row can claim it and the case without a
        // file manager finds none.
        service.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        service.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
    }

    void opensTheFolderWithoutAFileManager()
    {
        // The previous case's service has to be off the bus first, or the request could still go
        // to it.
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.FileManager1")));
        const QString folder = TestEnvironment::instance().makeFolder(QStringLiteral("no manager"));
        FileReveal::reveal(folder + QStringLiteral("/gone.md"));
        QTRY_COMPARE(m_opened.urls.size(), 1);
        // The folder is opened, not the file in it, which this case never creates.
        QCOMPARE(m_opened.urls.first(), QUrl::fromLocalFile(folder));
    }

private:
    PrivateBus m_bus;
    QString m_address;
    OpenedUrls m_opened;
};

QUILLON_TEST_MAIN_WITH(QGuiApplication, FileRevealTest)
#include "FileRevealTest.moc"
