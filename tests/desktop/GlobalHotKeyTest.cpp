// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "XServer.h"
#include "desktop/CreateHotKey.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdio>
#include <cstdlib>

namespace {

QString s_display;

// Another X client, to hold keys the way a second application would.
class OtherClient {
public:
    OtherClient()
        : m_c(xcb_connect(s_display.toLatin1().constData(), nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~OtherClient() { xcb_disconnect(m_c); }

    bool grab(xcb_keysym_t keysym, uint16_t modifiers)
    {
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(
            m_c, 1, m_root, modifiers, keycode(keysym), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(m_c, cookie);
        std::free(error);
        return error == nullptr;
    }

private:
    xcb_keycode_t keycode(xcb_keysym_t keysym)
    {
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(m_c);
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        return code;
    }

    xcb_connection_t *m_c;
    xcb_window_t m_root;
};

constexpr uint16_t kCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

// Presses keys through the X server (XTEST), as a user at the keyboard would.
void press(const QString &keys, const QString &how = QStringLiteral("key"))
{
    QProcess xdotool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), s_display);
    xdotool.setProcessEnvironment(env);
    xdotool.start(QStringLiteral("xdotool"), {how, keys});
    QVERIFY(xdotool.waitForFinished(10000));
    QCOMPARE(xdotool.exitCode(), 0);
}

// A registration whose presses are counted in calls.
std::unique_ptr<GlobalHotKey> counted(Qt::Key key, Qt::KeyboardModifiers modifiers, int &calls)
{
    std::unique_ptr<GlobalHotKey> hotKey = createHotKey(key, modifiers);
    if (hotKey)
        QObject::connect(hotKey.get(), &GlobalHotKey::activated, [&calls] { ++calls; });
    return hotKey;
}

} // namespace

class GlobalHotKeyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
    }

    // Must stay first: it checks the process-wide id counter from its start.
    void idsStartAtOneAndRefusalUsesItsId()
    {
        OtherClient other;
        QVERIFY(other.grab('n', kCtrlAlt));
        QCOMPARE(GlobalHotKey::nextID(), quint32(1));
        int calls = 0;
        auto refused = counted(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier, calls);
        QVERIFY(refused);
        QCOMPARE(refused->state(), GlobalHotKey::State::Failed);
        QCOMPARE(refused->id(), quint32(1));
        auto second = counted(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier, calls);
        QVERIFY(second);
        QCOMPARE(second->id(), quint32(2));
        QCOMPARE(GlobalHotKey::nextID(), quint32(3));
    }

    void pressesReachOnlyTheirOwnAction_data()
    {
        QTest::addColumn<QString>("lockKey");
        QTest::newRow("no lock") << QString();
        QTest::newRow("NumLock on") << QStringLiteral("Num_Lock");
        QTest::newRow("CapsLock on") << QStringLiteral("Caps_Lock");
    }

    void pressesReachOnlyTheirOwnAction()
    {
        QFETCH(QString, lockKey);
        int j = 0;
        int k = 0;
        auto hotJ = counted(Qt::Key_J, Qt::ControlModifier | Qt::AltModifier, j);
        auto hotK = counted(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, k);
        QVERIFY(hotJ && hotK);
        QVERIFY(hotJ->id() != hotK->id());
        if (!lockKey.isEmpty())
            press(lockKey);

        press(QStringLiteral("ctrl+alt+j"));
        QTRY_COMPARE(j, 1);
        press(QStringLiteral("ctrl+shift+k"));
        QTRY_COMPARE(k, 1);
        // Neither the other combination's modifiers nor the bare key count; release does nothing.
        press(QStringLiteral("ctrl+shift+j"));
        press(QStringLiteral("ctrl+alt+k"));
        press(QStringLiteral("ctrl+alt+j"));
        QTRY_COMPARE(j, 2);
        QCOMPARE(k, 1);

        if (!lockKey.isEmpty())
            press(lockKey);
    }

    void heldKeyCountsOnce()
    {
        int calls = 0;
        auto hotKey = counted(Qt::Key_H, Qt::ControlModifier | Qt::AltModifier, calls);
        QVERIFY(hotKey);
        // Held well past the auto-repeat delay (660 ms by default), then released.
        press(QStringLiteral("ctrl+alt+h"), QStringLiteral("keydown"));
        QTest::qWait(1500);
        press(QStringLiteral("ctrl+alt+h"), QStringLiteral("keyup"));
        QTRY_COMPARE(calls, 1);
        press(QStringLiteral("ctrl+alt+h"));
        QTRY_COMPARE(calls, 2);
        QTest::qWait(200);
        QCOMPARE(calls, 2);
    }

    void destroyingEndsTheRegistration()
    {
        int calls = 0;
        auto hotKey = counted(Qt::Key_L, Qt::ControlModifier | Qt::AltModifier, calls);
        QVERIFY(hotKey);
        const quint32 id = hotKey->id();
        hotKey.reset();
        // A press whose job runs after the destruction finds no action.
        GlobalHotKey::dispatch(id);
        QCOMPARE(calls, 0);
        // The key is free again for other clients, in every lock variant.
        OtherClient other;
        QVERIFY(other.grab('l', kCtrlAlt));
        QVERIFY(other.grab('l', kCtrlAlt | XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK));
    }

    void refusalLeavesNoVariantGrabbed()
    {
        // The other client holds only the NumLock variant: ours fails part-way and must let go
        // of the variants it already had.
        OtherClient other;
        QVERIFY(other.grab('p', kCtrlAlt | XCB_MOD_MASK_2));
        auto hotKey = createHotKey(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
        // Refused, and known to be held by someone else: the app must not suggest this key.
        QVERIFY(hotKey);
        QCOMPARE(hotKey->state(), GlobalHotKey::State::Failed);
        QVERIFY(hotKey->heldElsewhere());
        OtherClient third;
        QVERIFY(third.grab('p', kCtrlAlt));
        QVERIFY(third.grab('p', kCtrlAlt | XCB_MOD_MASK_LOCK));
    }

    void unsupportedKeyIsRefused() { QVERIFY(!createHotKey(Qt::Key_unknown, Qt::ControlModifier)); }
};

int main(int argc, char **argv)
{
    TestEnvironment::instance();
    if (!XServer::xvfbInstalled()) {
        std::printf("SKIP: Xvfb is not installed\n");
        return XServer::skipCode;
    }
    // Declared before the application, so the display outlives Qt's connection to it.
    XServer x;
    if (!x.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(x.error()));
        return 1;
    }
    s_display = x.display();
    qputenv("DISPLAY", s_display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    GlobalHotKeyTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "GlobalHotKeyTest.moc"
