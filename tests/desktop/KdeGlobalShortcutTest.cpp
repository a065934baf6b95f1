// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrivateBus.h"
#include "TestEnvironment.h"

#include "desktop/ExecArgument.h"
#include "desktop/shortcuts/KdeGlobalShortcut.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>

namespace {

const QString kProgram = QStringLiteral("kglobalaccel5");
const int kCtrlAltN = (Qt::CTRL | Qt::ALT | Qt::Key_N).toCombined();
const QStringList kOtherAction{QStringLiteral("org.kde.konsole.desktop"),
                               QStringLiteral("NewWindow"), QStringLiteral("Konsole"),
                               QStringLiteral("New Window")};

QDBusMessage call(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
        QStringLiteral("org.kde.KGlobalAccel"), method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message);
}

// The components whose actions the service lists for the key.
QStringList componentsHolding(int key)
{
    QString error;
    QStringList components;
    for (const KdeGlobalShortcut::Holder &holder :
         KdeGlobalShortcut::holdersOf(key, &error).value_or(QList<KdeGlobalShortcut::Holder>()))
        components << holder.component;
    return components;
}

// Another program's action bound to the key, as KDE's settings would register it.
QList<int> bindOther(const QList<int> &keys)
{
    call(QStringLiteral("doRegister"), {kOtherAction});
    return qdbus_cast<QList<int>>(
        call(QStringLiteral("setShortcut"), {kOtherAction, QVariant::fromValue(keys), 6u})
            .arguments()
            .value(0));
}

const DesktopShortcut::Entry kEntry{
    QStringLiteral("Quillon"),
    ExecArgument::quoted(QStringLiteral("/opt/Ghi chú \"mới\"/it's $HOME/50%/quillon")) +
        QStringLiteral(" --toggle")};

} // namespace

using Status = DesktopShortcut::Look::Status;

// The real global shortcut service on a bus of the test's own (no key grabs: it runs without
// a display), written to and read back over D-Bus as the app does.
class KdeGlobalShortcutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_bus.start(TestEnvironment::instance().root()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_service.setProcessEnvironment(env);
        m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_service.start(kProgram, {});
        QVERIFY(m_service.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                     QStringLiteral("org.kde.kglobalaccel")),
                                 30000);
    }

    void cleanupTestCase()
    {
        m_service.kill();
        m_service.waitForFinished();
    }

    void cleanup()
    {
        bindOther({});
        call(QStringLiteral("unregister"), {kOtherAction.at(0), kOtherAction.at(1)});
    }

    // Added: the service lists our component for the key and a desktop file runs the command;
    // removed: neither is left, and the key is free for anyone.
    void addThenRemove()
    {
        KdeGlobalShortcut shortcut(kCtrlAltN);
        QVERIFY(shortcut.available());
        QCOMPARE(shortcut.binding(), QStringLiteral("Ctrl+Alt+N"));
        QCOMPARE(shortcut.look().status, Status::Free);
        QString error;
        QVERIFY2(shortcut.add(kEntry, &error), qPrintable(error));
        QCOMPARE(shortcut.look().status, Status::Ours);
        QCOMPARE(componentsHolding(kCtrlAltN),
                 QStringList{QStringLiteral("quillon-toggle.desktop")});

        QFile file(shortcut.desktopFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        // The Exec value: the quoted path, its backslashes doubled again, % doubled.
        QVERIFY2(lines.contains(QStringLiteral(
                     "Exec=\"/opt/Ghi chú \\\\\"mới\\\\\"/it's \\\\$HOME/50%%/quillon\" --toggle")),
                 qPrintable(lines.join(u'\n')));
        QVERIFY(lines.contains(QStringLiteral("Name=Quillon")));
        file.close();

        // Again: ours is there already, nothing changes.
        QVERIFY2(shortcut.add(kEntry, &error), qPrintable(error));
        QVERIFY2(shortcut.remove(&error), qPrintable(error));
        QCOMPARE(shortcut.look().status, Status::Free);
        QVERIFY(!QFile::exists(shortcut.desktopFilePath()));
        QCOMPARE(componentsHolding(kCtrlAltN), QStringList());
        QCOMPARE(bindOther({kCtrlAltN}), QList<int>{kCtrlAltN});
    }

    // Another program's binding of the key is named, never written over.
    void neverOverAnotherBinding()
    {
        QCOMPARE(bindOther({kCtrlAltN}), QList<int>{kCtrlAltN});
        KdeGlobalShortcut shortcut(kCtrlAltN);
        const DesktopShortcut::Look look = shortcut.look();
        QCOMPARE(look.status, Status::Taken);
        QVERIFY2(look.holder.contains(QStringLiteral("New Window")), qPrintable(look.holder));
        QString error;
        QVERIFY(!shortcut.add(kEntry, &error));
        QVERIFY2(error.contains(QStringLiteral("New Window")), qPrintable(error));
        QVERIFY(!QFile::exists(shortcut.desktopFilePath()));
        QCOMPARE(componentsHolding(kCtrlAltN), QStringList{kOtherAction.at(0)});
    }

    // A desktop file removed by hand: the key no longer runs anything, so it is not ours, and
    // adding again puts the file back.
    void ourEntryWithoutItsFileIsNotOurs()
    {
        KdeGlobalShortcut shortcut(kCtrlAltN);
        QString error;
        QVERIFY2(shortcut.add(kEntry, &error), qPrintable(error));
        QVERIFY(QFile::remove(shortcut.desktopFilePath()));
        QCOMPARE(shortcut.look().status, Status::Free);
        QVERIFY2(shortcut.add(kEntry, &error), qPrintable(error));
        QVERIFY(QFile::exists(shortcut.desktopFilePath()));
        QCOMPARE(shortcut.look().status, Status::Ours);
        QVERIFY2(shortcut.remove(&error), qPrintable(error));
    }

private:
    PrivateBus m_bus;
    QProcess m_service;
};

int main(int argc, char **argv)
{
    TestEnvironment::instance();
    QCoreApplication app(argc, argv);
    if (QStandardPaths::findExecutable(kProgram).isEmpty()) {
        std::printf("SKIP: kglobalaccel5 is not installed\n");
        return 77;
    }
    KdeGlobalShortcutTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "KdeGlobalShortcutTest.moc"
