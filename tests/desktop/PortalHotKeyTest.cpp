// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrivateBus.h"
#include "TestEnvironment.h"

#include "desktop/CreateHotKey.h"
#include "desktop/portal/PortalHotKey.h"
#include "desktop/portal/PortalShortcut.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

} // namespace

// The portal's Session object: records that the app closed it.
class FakeSession : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")

public:
    QStringList closed;

public slots:
    void Close() { closed << message().path(); }
};

// Stands in for the desktop's portal: answers each call with a Request path and, a moment
// later, that Request's Response, as xdg-desktop-portal does.
class FakeGlobalShortcuts : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)

public:
    explicit FakeGlobalShortcuts(QDBusConnection connection)
        : m_connection(std::move(connection))
    {
    }

    uint version() const { return 1; }

    // What BindShortcuts' answer holds under "shortcuts": what was bound (as the portal says it
    // should), an empty list (Plasma 5.27, which binds only CreateSession's list), or nothing.
    enum class BindAnswer { Bound, Empty, Missing };

    // How the next calls are answered: a D-Bus error, or the Response code.
    bool createFails = false;
    uint createResponse = 0;
    bool listFails = false;
    uint listResponse = 0;
    bool bindFails = false;
    uint bindResponse = 0;
    BindAnswer bindAnswer = BindAnswer::Bound;
    // Plasma 5.27: the shortcuts in CreateSession's options are bound and listed from then on.
    bool readsSessionShortcuts = false;

    QString session;
    // What CreateSession's options offered, and what BindShortcuts was given, call by call.
    QList<PortalShortcut> offered;
    QList<QList<PortalShortcut>> bindCalls;
    // What the desktop holds for the app: ListShortcuts answers with it.
    QList<PortalShortcut> kept;
    FakeSession sessionObject;

    void activate(const QString &sessionPath, const QString &shortcutId)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(sessionPath)) << shortcutId << qulonglong(42)
               << QVariantMap();
        QVERIFY(m_connection.send(signal));
    }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap &options)
    {
        if (createFails) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.Failed"),
                           QStringLiteral("no sessions today"));
            return {};
        }
        session = handlePath(QStringLiteral("session"),
                             options.value(QStringLiteral("session_handle_token")).toString());
        m_connection.registerObject(session, &sessionObject, QDBusConnection::ExportAllSlots);
        offered = qdbus_cast<QList<PortalShortcut>>(options.value(QStringLiteral("shortcuts")));
        if (readsSessionShortcuts)
            kept = offered;
        respond(options, createResponse, {{QStringLiteral("session_handle"), session}});
        return QDBusObjectPath(
            handlePath(QStringLiteral("request"), options.value("handle_token").toString()));
    }

    QDBusObjectPath BindShortcuts(const QDBusObjectPath &sessionPath,
                                  const QList<PortalShortcut> &shortcuts, const QString &parent,
                                  const QVariantMap &options)
    {
        Q_UNUSED(parent);
        if (bindFails || sessionPath.path() != session) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.InvalidArgument"),
                           QStringLiteral("cannot bind"));
            return {};
        }
        bindCalls << shortcuts;
        QVariantMap results;
        if (bindAnswer == BindAnswer::Bound) {
            kept = shortcuts;
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts));
        } else if (bindAnswer == BindAnswer::Empty) {
            results.insert(QStringLiteral("shortcuts"),
                           QVariant::fromValue(QList<PortalShortcut>()));
        }
        respond(options, bindResponse, results);
        return QDBusObjectPath(
            handlePath(QStringLiteral("request"), options.value("handle_token").toString()));
    }

    QDBusObjectPath ListShortcuts(const QDBusObjectPath &sessionPath, const QVariantMap &options)
    {
        if (listFails || sessionPath.path() != session) {
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                           QStringLiteral("no list here"));
            return {};
        }
        respond(options, listResponse, {{QStringLiteral("shortcuts"), QVariant::fromValue(kept)}});
        return QDBusObjectPath(
            handlePath(QStringLiteral("request"), options.value("handle_token").toString()));
    }

private:
    QString handlePath(const QString &kind, const QString &token) const
    {
        QString sender = message().service().mid(1);
        sender.replace(u'.', u'_');
        return kPath + u'/' + kind + u'/' + sender + u'/' + token;
    }

    void respond(const QVariantMap &options, uint response, const QVariantMap &results)
    {
        const QString path =
            handlePath(QStringLiteral("request"), options.value("handle_token").toString());
        QTimer::singleShot(0, this, [this, path, response, results] {
            QDBusMessage signal = QDBusMessage::createSignal(
                path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            signal << response << results;
            m_connection.send(signal);
        });
    }

    QDBusConnection m_connection;
};
Q_DECLARE_METATYPE(FakeGlobalShortcuts::BindAnswer)

class PortalHotKeyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PortalShortcuts::registerTypes();
        QVERIFY(m_bus.start(TestEnvironment::instance().root()));
        // The portal answers from a thread of its own, as from another process: the app's probe
        // is a blocking call.
        m_portalThread.start();
    }

    void cleanupTestCase()
    {
        m_portalThread.quit();
        m_portalThread.wait();
    }

    void init()
    {
        m_connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("fake-portal")));
        m_portal = std::make_unique<FakeGlobalShortcuts>(*m_connection);
        m_portal->moveToThread(&m_portalThread);
        m_portal->sessionObject.moveToThread(&m_portalThread);
        QVERIFY(m_connection->registerObject(kPath, m_portal.get(),
                                             QDBusConnection::ExportAllSlots |
                                                 QDBusConnection::ExportAllProperties));
        QVERIFY(m_connection->registerService(kService));
    }

    void cleanup()
    {
        m_connection->unregisterService(kService);
        if (!m_portal->session.isEmpty())
            m_connection->unregisterObject(m_portal->session);
        m_connection->unregisterObject(kPath);
        // Deleted on its own thread, which then drops the calls still queued for it (the app's
        // Close of the session, sent as its hot key went away); deleted from here, a call
        // delivered afterwards would reach freed memory.
        FakeGlobalShortcuts *portal = m_portal.release();
        QMetaObject::invokeMethod(
            portal, [portal] { delete portal; }, Qt::BlockingQueuedConnection);
        m_connection.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }

    void triggerInThePortalsNotation_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("ctrl alt n")
            << int(Qt::Key_N) << int(Qt::ControlModifier | Qt::AltModifier) << "CTRL+ALT+n";
        QTest::newRow("every modifier")
            << int(Qt::Key_7)
            << int(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier)
            << "CTRL+ALT+SHIFT+LOGO+7";
        QTest::newRow("function key") << int(Qt::Key_F12) << int(Qt::NoModifier) << "F12";
        QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::MetaModifier) << "LOGO+space";
        QTest::newRow("no name") << int(Qt::Key_unknown) << int(Qt::ControlModifier) << "";
    }

    void triggerInThePortalsNotation()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, trigger);
        QCOMPARE(PortalShortcuts::trigger(Qt::Key(key), Qt::KeyboardModifiers(modifiers)), trigger);
    }

    void bindsTheShortcutAndReportsPresses_data()
    {
        using Answer = FakeGlobalShortcuts::BindAnswer;
        QTest::addColumn<bool>("readsSessionShortcuts");
        QTest::addColumn<bool>("keptFromBefore");
        QTest::addColumn<bool>("listFails");
        QTest::addColumn<Answer>("bindAnswer");
        QTest::addColumn<int>("bindCalls");
        // A portal that binds what BindShortcuts lists, on the first start.
        QTest::newRow("binds what the list lacks") << false << false << false << Answer::Bound << 1;
        // Binds CreateSession's list, answers BindShortcuts with an empty one and would open
        // System Settings: never called.
        QTest::newRow("plasma 5.27") << true << false << false << Answer::Empty << 0;
        // The desktop kept the shortcut from an earlier run: binding again would only bring up
        // its settings.
        QTest::newRow("plasma 6, a later start") << false << true << false << Answer::Empty << 0;
        QTest::newRow("no ListShortcuts") << false << false << true << Answer::Bound << 1;
    }

    void bindsTheShortcutAndReportsPresses()
    {
        QFETCH(bool, readsSessionShortcuts);
        QFETCH(bool, keptFromBefore);
        QFETCH(bool, listFails);
        QFETCH(FakeGlobalShortcuts::BindAnswer, bindAnswer);
        QFETCH(int, bindCalls);
        m_portal->readsSessionShortcuts = readsSessionShortcuts;
        if (keptFromBefore)
            m_portal->kept = {{QStringLiteral("open-quillon"), {}}};
        m_portal->listFails = listFails;
        m_portal->bindAnswer = bindAnswer;
        QTest::failOnWarning(QRegularExpression(".*"));

        QVERIFY(PortalHotKey::isAvailable());
        // Not X11 (the offscreen platform here), so the portal is the backend.
        std::unique_ptr<GlobalHotKey> hotKey =
            createHotKey(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier,
                         QStringLiteral("open-quillon"), QStringLiteral("Mở Quillon"));
        auto *portalKey = qobject_cast<PortalHotKey *>(hotKey.get());
        QVERIFY(portalKey);
        QSignalSpy states(portalKey, &GlobalHotKey::stateChanged);
        QTRY_COMPARE(portalKey->state(), PortalHotKey::State::Bound);
        QCOMPARE(states.size(), 1);

        // The session's options and every bind carry the same one shortcut.
        QCOMPARE(m_portal->bindCalls.size(), bindCalls);
        QList<QList<PortalShortcut>> sent = m_portal->bindCalls;
        sent.prepend(m_portal->offered);
        for (const QList<PortalShortcut> &shortcuts : std::as_const(sent)) {
            QCOMPARE(shortcuts.size(), 1);
            const PortalShortcut shortcut = shortcuts.first();
            QCOMPARE(shortcut.id, QStringLiteral("open-quillon"));
            QCOMPARE(shortcut.properties.value("description").toString(),
                     QStringLiteral("Mở Quillon"));
            QCOMPARE(shortcut.properties.value("preferred_trigger").toString(),
                     QStringLiteral("CTRL+ALT+n"));
        }

        QSignalSpy pressed(hotKey.get(), &GlobalHotKey::activated);
        m_portal->activate(m_portal->session, QStringLiteral("open-quillon"));
        QTRY_COMPARE(pressed.size(), 1);

        // Another shortcut, or another session's, is not ours; the next own press counts again.
        m_portal->activate(m_portal->session, QStringLiteral("something-else"));
        m_portal->activate(m_portal->session + QStringLiteral("x"), QStringLiteral("open-quillon"));
        m_portal->activate(m_portal->session, QStringLiteral("open-quillon"));
        QTRY_COMPARE(pressed.size(), 2);
        settle();
        QCOMPARE(pressed.size(), 2);

        // Destroying the hot key closes its portal session.
        const QString session = m_portal->session;
        hotKey.reset();
        QTRY_COMPARE(m_portal->sessionObject.closed, QStringList{session});
    }

    void refusalLeavesASilentHotKey_data()
    {
        using Answer = FakeGlobalShortcuts::BindAnswer;
        QTest::addColumn<bool>("createFails");
        QTest::addColumn<uint>("createResponse");
        QTest::addColumn<uint>("listResponse");
        QTest::addColumn<bool>("bindFails");
        QTest::addColumn<uint>("bindResponse");
        QTest::addColumn<Answer>("bindAnswer");
        QTest::addColumn<QString>("logged");
        const QString unlisted = QStringLiteral("answer does not list the shortcut");
        QTest::newRow("session call fails")
            << true << 0u << 0u << false << 0u << Answer::Bound << "no sessions today";
        QTest::newRow("session refused")
            << false << 2u << 0u << false << 0u << Answer::Bound << "session was refused";
        QTest::newRow("bind call fails")
            << false << 0u << 0u << true << 0u << Answer::Bound << "cannot bind";
        QTest::newRow("user said no")
            << false << 0u << 0u << false << 1u << Answer::Bound << "not bound \\(response 1\\)";
        QTest::newRow("bind failed")
            << false << 0u << 0u << false << 2u << Answer::Bound << "not bound \\(response 2\\)";
        // Success with an empty list: a desktop that reads only the session's options, where
        // those did not take.
        QTest::newRow("bind answer lacks ours")
            << false << 0u << 0u << false << 0u << Answer::Empty << unlisted;
        QTest::newRow("bind answer has no list")
            << false << 0u << 0u << false << 0u << Answer::Missing << unlisted;
        QTest::newRow("list refused, bind answer lacks ours")
            << false << 0u << 2u << false << 0u << Answer::Empty << unlisted;
    }

    void refusalLeavesASilentHotKey()
    {
        QFETCH(bool, createFails);
        QFETCH(uint, createResponse);
        QFETCH(uint, listResponse);
        QFETCH(bool, bindFails);
        QFETCH(uint, bindResponse);
        QFETCH(FakeGlobalShortcuts::BindAnswer, bindAnswer);
        QFETCH(QString, logged);
        m_portal->createFails = createFails;
        m_portal->createResponse = createResponse;
        m_portal->listResponse = listResponse;
        m_portal->bindFails = bindFails;
        m_portal->bindResponse = bindResponse;
        m_portal->bindAnswer = bindAnswer;

        // Exactly one line says why; any other warning fails the test.
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression("^No global shortcut from the desktop portal: .*" + logged));
        QTest::failOnWarning(QRegularExpression(".*"));
        std::unique_ptr<GlobalHotKey> hotKey =
            createHotKey(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier,
                         QStringLiteral("open-quillon"), QStringLiteral("Mở Quillon"));
        auto *portalKey = qobject_cast<PortalHotKey *>(hotKey.get());
        QVERIFY(portalKey);
        QSignalSpy states(portalKey, &PortalHotKey::stateChanged);
        QTRY_COMPARE(portalKey->state(), PortalHotKey::State::Failed);
        QCOMPARE(states.size(), 1);

        // A press the portal reports anyway is not acted on.
        QSignalSpy pressed(hotKey.get(), &GlobalHotKey::activated);
        if (!m_portal->session.isEmpty())
            m_portal->activate(m_portal->session, QStringLiteral("open-quillon"));
        settle();
        QCOMPARE(pressed.size(), 0);
    }

    void noPortalMeansNoHotKey()
    {
        cleanup();
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kService));
        QVERIFY(!PortalHotKey::isAvailable());
        QVERIFY(!createHotKey(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier));
        init();
    }

    void portalWithoutGlobalShortcutsMeansNoHotKey()
    {
        // What xdg-desktop-portal offers on a desktop whose backend lacks global shortcuts:
        // the service is there, the interface is not.
        m_connection->unregisterObject(kPath);
        QObject other;
        QVERIFY(m_connection->registerObject(kPath, &other));
        QVERIFY(!PortalHotKey::isAvailable());
        QVERIFY(!createHotKey(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier));
        m_connection->unregisterObject(kPath);
    }

private:
    // Everything the portal sent so far has been delivered and acted on: signals from one sender
    // arrive in order, so a round trip to it comes back after them; then the deliveries and the
    // presses they posted run.
    void settle()
    {
        QVERIFY(PortalHotKey::isAvailable());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
    }

    PrivateBus m_bus;
    QThread m_portalThread;
    std::unique_ptr<QDBusConnection> m_connection;
    std::unique_ptr<FakeGlobalShortcuts> m_portal;
};

QUILLON_TEST_MAIN_WITH(QGuiApplication, PortalHotKeyTest)
#include "PortalHotKeyTest.moc"
