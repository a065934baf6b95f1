// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/x11/X11HotKey.h"

#include "desktop/Log.h"
#include "desktop/x11/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QHash>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {

// NumLock is Mod2 on practically every keyboard map; CapsLock is Lock. Presses arrive with
// whatever lock state the user has, so each combination is grabbed once per lock variant.
constexpr uint16_t kNumLock = XCB_MOD_MASK_2;
// The order matters to ungrabAll(), which undoes the first entries by count. Ctrl+Alt (4 | 8 = 12)
// is grabbed as 12, 14, 28 and 30.
constexpr uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, kNumLock, XCB_MOD_MASK_LOCK | kNumLock};

// One registered combination and its key state. The modifiers are kept without lock bits, which
// are added only when grabbing and ungrabbing.
struct Grab {
    xcb_keycode_t keycode = 0;
    uint16_t modifiers = 0;
    // A held key repeats: as presses alone (detectable auto-repeat) or as release + press pairs
    // that share one time stamp. Only the first press counts.
    bool down = false;
    // Server time of the last release of this key code; 0 until there has been one.
    xcb_timestamp_t lastRelease = 0;
};

// Shared by the press filter and the X11HotKey objects, and keyed by hot key id. An entry exists
// only while its combination is fully grabbed.
QHash<quint32, Grab> &grabs()
{
    static QHash<quint32, Grab> table;
    return table;
}

// Letters map to their lower-case keysyms, since Shift travels as a modifier. F5 gives 0xffbe + 4
// = 0xffc2. A key outside these ranges gives 0, which grab() turns into Impossible.
xcb_keysym_t keysymFor(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return xcb_keysym_t('a' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return xcb_keysym_t('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return xcb_keysym_t(0xffbe + (key - Qt::Key_F1));
    if (key == Qt::Key_Space)
        return 0x20;
    return 0;
}

uint16_t x11Modifiers(Qt::KeyboardModifiers modifiers)
{
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// Takes the first key code that yields the keysym, or 0 when the keyboard map has none. The list
// belongs to the caller and is freed here.
xcb_keycode_t keycodeFor(xcb_connection_t *c, xcb_keysym_t keysym)
{
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
    if (!symbols)
        return 0;
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}

// Releases the first `variants` lock variants, so a grab that failed halfway gives back only what
// it got. The flush sends the requests now, as no reply is awaited.
void ungrabAll(xcb_connection_t *c, xcb_window_t root, const Grab &grab, int variants)
{
    for (int i = 0; i < variants; ++i)
        xcb_ungrab_key(c, grab.keycode, root, uint16_t(grab.modifiers | kLockMasks[i]));
    xcb_flush(c);
}

class PressFilter final : public QAbstractNativeEventFilter {
public:
    explicit PressFilter(void (*report)(quint32 id))
        : m_report(report)
    {
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        const uint8_t type = event->response_type & 0x7f;
        // Modifiers are not compared here: the user may let go of Ctrl before the key, and the
        // entry must still stop counting as down.
        if (type == XCB_KEY_RELEASE) {
            const auto *release = static_cast<const xcb_key_release_event_t *>(message);
            for (Grab &grab : grabs()) {
                if (grab.keycode == release->detail) {
                    grab.down = false;
                    grab.lastRelease = release->time;
                }
            }
            return false;
        }
        if (type != XCB_KEY_PRESS)
            return false;
        const auto *press = static_cast<const xcb_key_press_event_t *>(message);
        // Reduced to the four modifiers x11Modifiers() can produce, so lock state and mouse
        // buttons don't spoil the comparison. Ctrl+Alt with NumLock on arrives as 28 and becomes
        // 12.
        const uint16_t state =
            press->state & uint16_t(~(XCB_MOD_MASK_LOCK | kNumLock)) &
            uint16_t(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
        bool handled = false;
        for (auto it = grabs().begin(); it != grabs().end(); ++it) {
            if (it->keycode == press->detail && it->modifiers == state) {
                // With release + press pairs, a release at 5000 clears `down`, but the press also
                // stamped 5000 equals lastRelease and is a repeat. A press at 5120 is a new one
                // and is reported.
                const bool repeat =
                    it->down || (it->lastRelease != 0 && it->lastRelease == press->time);
                if (!repeat)
                    m_report(it.key());
                // The loop goes on after a match: two registrations of one combination each get
                // their report.
                it->down = true;
                handled = true;
            }
        }
        // True keeps a matching press, repeats included, from Qt's own handling.
        return handled;
    }

private:
    void (*m_report)(quint32 id);
};

} // namespace

// Grabs all lock variants or none: a refusal releases those already obtained, and the table gets
// its entry only after the last one succeeds.
X11HotKey::Outcome X11HotKey::grab(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Lives as long as the process; installed on the application with the first hot key.
    static PressFilter filter(&GlobalHotKey::postPress);
    static bool installed = false;
    // The flag is set only once an application exists, so a call made before that leaves the
    // installation to a later one.
    if (!installed && QCoreApplication::instance()) {
        installed = true;
        QCoreApplication::instance()->installNativeEventFilter(&filter);
    }
    xcb_connection_t *c = X11Connection::connection();
    const xcb_window_t root = X11Connection::rootWindow();
    const xcb_keysym_t keysym = keysymFor(key);
    if (!c || root == XCB_WINDOW_NONE) {
        qCInfo(lcDesktop) << "No X11 display: no global hot key";
        return Outcome::Impossible;
    }
    if (keysym == 0)
        return Outcome::Impossible;
    Grab grab{keycodeFor(c, keysym), x11Modifiers(modifiers)};
    if (grab.keycode == 0)
        return Outcome::Impossible;
    int done = 0;
    for (const uint16_t lock : kLockMasks) {
        // A checked request: BadAccess (another client holds the key) comes back right here.
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(c, 1, root, uint16_t(grab.modifiers | lock), grab.keycode,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // If the third variant is refused, `done` is 2 and only the first two are released. The
        // access error is the one that means another client has the key; other errors count as
        // Impossible.
        if (xcb_generic_error_t *error = xcb_request_check(c, cookie)) {
            qCWarning(lcDesktop) << "Global hot key refused by the X server, error"
                                 << int(error->error_code);
            const bool held = error->error_code == XCB_ACCESS;
            std::free(error);
            ungrabAll(c, root, grab, done);
            return held ? Outcome::HeldElsewhere : Outcome::Impossible;
        }
        ++done;
    }
    grabs().insert(id(), grab);
    return Outcome::Grabbed;
}

// A combination held elsewhere still yields an object, but its id never enters the table, so its
// destructor has nothing to release.
std::unique_ptr<X11HotKey> X11HotKey::create(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    std::unique_ptr<X11HotKey> hotKey(new X11HotKey);
    switch (hotKey->grab(key, modifiers)) {
    case Outcome::Grabbed:
        break;
    case Outcome::HeldElsewhere:
        hotKey->setHeldElsewhere();
        break;
    case Outcome::Impossible:
        return nullptr;
    }
    return hotKey;
}

X11HotKey::~X11HotKey()
{
    const auto it = grabs().constFind(id());
    if (it == grabs().constEnd())
        return;
    // Copied because erasing invalidates the iterator. The entry goes first, so that the search
    // below cannot find this hot key itself.
    const Grab grab = it.value();
    grabs().erase(it);
    // Another live registration of the same combination keeps the grab.
    for (const Grab &other : std::as_const(grabs()))
        if (other.keycode == grab.keycode && other.modifiers == grab.modifiers)
            return;
    if (xcb_connection_t *c = X11Connection::connection())
        ungrabAll(c, X11Connection::rootWindow(), grab, int(std::size(kLockMasks)));
}
