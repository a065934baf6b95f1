// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/portal/PortalHotKey.h"

#include "desktop/Log.h"
#include "desktop/portal/PortalShortcut.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

// The portal's main object at kPath takes the method calls and emits Activated. Each call's
// Response comes from a Request object at its own path, and Close goes to the session's path, so
// only those two paths vary at run time.
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// The portal may be started on demand by the bus; a hung one must not hold up the app for long.
constexpr int kProbeTimeoutMs = 3000;

QDBusConnection bus()
{
    return QDBusConnection::sessionBus();
}

// Where the portal puts the Request object of a call made with this handle_token: the caller's
// unique name without ':' and with '.' as '_'.
QString requestPathFor(const QString &token)
{
    // A unique name of ":1.42" and the token "quillon_bind_3" give
    // /org/freedesktop/portal/desktop/request/1_42/quillon_bind_3.
    QString sender = bus().baseService().mid(1);
    sender.replace(u'.', u'_');
    return kPath + QStringLiteral("/request/") + sender + u'/' + token;
}

} // namespace

// Reads the interface's version property to find out whether the portal offers it. The call blocks
// the calling thread, for kProbeTimeoutMs at most, and a timeout counts as no portal.
bool PortalHotKey::isAvailable()
{
    if (!bus().isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    const QDBusMessage reply = bus().call(get, QDBus::Block, kProbeTimeoutMs);
    // No portal, or one without the interface (xdg-desktop-portal before 1.16, or a desktop
    // backend that does not implement it): both answer with an error.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Properties.Get wraps its result in a variant, so it is unwrapped twice. A value that is not
    // a number converts to 0 and so counts as unavailable.
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt() >= 1;
}

// Returns while the state is still Binding. The outcome arrives later through the event loop, so a
// non-null result does not mean the shortcut works.
std::unique_ptr<PortalHotKey> PortalHotKey::create(Qt::Key key, Qt::KeyboardModifiers modifiers,
                                                   const QString &name, const QString &description)
{
    const QString trigger = PortalShortcuts::trigger(key, modifiers);
    if (trigger.isEmpty() || !bus().isConnected())
        return nullptr;
    // The constructor is private, which std::make_unique could not reach.
    std::unique_ptr<PortalHotKey> hotKey(new PortalHotKey(name, description, trigger));
    hotKey->createSession();
    return hotKey;
}

PortalHotKey::PortalHotKey(QString name, QString description, QString trigger)
    : GlobalHotKey(State::Binding)
    , m_name(std::move(name))
    , m_description(std::move(description))
    , m_trigger(std::move(trigger))
{
    PortalShortcuts::registerTypes();
    // The name must not be empty, because it is the id that finds our shortcut in the portal's
    // lists and in Activated.
    if (m_name.isEmpty())
        m_name = QStringLiteral("hotkey-%1").arg(id());
    // Subscribed before any session exists, so no press after binding is missed. The subscription
    // names no session, which is why portalActivated() compares the session and the name itself. A
    // failure here is only logged and binding goes on.
    if (!bus().connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                       SLOT(portalActivated(QDBusMessage))))
        qCWarning(lcDesktop) << "Cannot follow the portal's shortcut presses:"
                             << bus().lastError().message();
}

PortalHotKey::~PortalHotKey()
{
    stopListening();
    bus().disconnect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                     SLOT(portalActivated(QDBusMessage)));
    // The session path is empty until CreateSession has been answered, and then there is nothing
    // to close. NoBlock sends the call without waiting for a reply, so destruction does not hang
    // on a slow portal.
    if (!m_session.isEmpty())
        bus().call(QDBusMessage::createMethodCall(kService, m_session, kSessionInterface,
                                                  QStringLiteral("Close")),
                   QDBus::NoBlock);
}

QVariant PortalHotKey::shortcutList() const
{
    const QList<PortalShortcut> shortcuts{{m_name,
                                           {{QStringLiteral("description"), m_description},
                                            {QStringLiteral("preferred_trigger"), m_trigger}}}};
    return QVariant::fromValue(shortcuts);
}

// First step of the chain createSession, listShortcuts, bindShortcuts; each later step is started
// by the answer to the one before. The same token names both the Request object and the session,
// which live under different paths. A rejection ends the attempt, since the later steps need a
// session.
void PortalHotKey::createSession()
{
    const QString token = QStringLiteral("quillon_session_%1").arg(id());
    // Plasma 5.27 takes the shortcuts from here and ignores BindShortcuts' list; other portals
    // ignore the option.
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("session_handle_token"), token},
                              {QStringLiteral("shortcuts"), shortcutList()}};
    request(QStringLiteral("CreateSession"), {options}, token,
            SLOT(sessionCreated(uint, QVariantMap)), &PortalHotKey::fail);
}

// Needs m_session, so it runs only after sessionCreated() has stored it. A rejected call goes to
// listRejected(), not fail(), so it does not end the attempt.
void PortalHotKey::listShortcuts()
{
    const QString token = QStringLiteral("quillon_list_%1").arg(id());
    const QVariantMap options{{QStringLiteral("handle_token"), token}};
    request(QStringLiteral("ListShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), options}, token,
            SLOT(shortcutsListed(uint, QVariantMap)), &PortalHotKey::listRejected);
}

void PortalHotKey::bindShortcuts()
{
    const QString token = QStringLiteral("quillon_bind_%1").arg(id());
    const QVariantMap options{{QStringLiteral("handle_token"), token}};
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), shortcutList(), QString(), options},
            token, SLOT(shortcutsBound(uint, QVariantMap)), &PortalHotKey::fail);
}

// Only one request is followed at a time: m_requestPath and m_responseSlot describe it, and
// starting another drops the subscription of the last. `responseSlot` is kept as a bare pointer,
// so it must outlive the request, as the literals made by SLOT() do.
void PortalHotKey::request(const QString &method, const QList<QVariant> &arguments,
                           const QString &token, const char *responseSlot,
                           void (PortalHotKey::*rejected)(const QString &why))
{
    // Listen before asking, so that a quick Response is not missed.
    stopListening();
    m_requestPath = requestPathFor(token);
    m_responseSlot = responseSlot;
    bus().connect(kService, m_requestPath, kRequestInterface, QStringLiteral("Response"), this,
                  m_responseSlot);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    // The watcher is a child of this object, so destroying the hot key before the reply arrives
    // also drops the callback.
    auto *watcher = new QDBusPendingCallWatcher(bus().asyncCall(call), this);
    // The path is copied because m_requestPath may be cleared or belong to the next step by the
    // time the method reply is handled.
    const QString expected = m_requestPath;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, expected, responseSlot, rejected](QDBusPendingCallWatcher *finished) {
        requestSent(finished, expected, responseSlot, rejected);
    });
}

void PortalHotKey::requestSent(QDBusPendingCallWatcher *watcher, const QString &expectedPath,
                               const char *responseSlot,
                               void (PortalHotKey::*rejected)(const QString &why))
{
    // Deleted later, not at once, because this runs inside the watcher's own finished signal.
    watcher->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (reply.isError()) {
        // An error counts only while its request is still the current one; a late one must not
        // fail or restart a step that has already moved on.
        if (state() != State::Failed && m_requestPath == expectedPath)
            (this->*rejected)(reply.error().name() + QStringLiteral(": ") +
                              reply.error().message());
        return;
    }
    // Portals older than handle_token pick their own path: follow it.
    const QString path = reply.value().path();
    // Nothing to do when the attempt has failed, when the portal used the predicted path that is
    // already subscribed, or when the Response was handled first and m_requestPath has changed
    // since.
    if (state() == State::Failed || path == expectedPath || m_requestPath != expectedPath)
        return;
    stopListening();
    m_requestPath = path;
    m_responseSlot = responseSlot;
    bus().connect(kService, m_requestPath, kRequestInterface, QStringLiteral("Response"), this,
                  m_responseSlot);
}

// Safe to call repeatedly, as an empty m_requestPath means no Response is awaited. The disconnect
// has to name the same path and slot as the connect did, which is why both are stored.
void PortalHotKey::stopListening()
{
    if (m_requestPath.isEmpty())
        return;
    bus().disconnect(kService, m_requestPath, kRequestInterface, QStringLiteral("Response"), this,
                     m_responseSlot);
    m_requestPath.clear();
    m_responseSlot = nullptr;
}

void PortalHotKey::sessionCreated(uint response, const QVariantMap &results)
{
    stopListening();
    if (state() == State::Failed)
        return;
    // The handle is accepted either as an object path or as a plain string. It is stored before
    // the response is checked, so the destructor also closes a session that came with a refusal.
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    m_session = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                     : handle.toString();
    if (response != 0 || m_session.isEmpty()) {
        fail(QStringLiteral("the session was refused (response %1)").arg(response));
        return;
    }
    listShortcuts();
}

void PortalHotKey::shortcutsListed(uint response, const QVariantMap &results)
{
    stopListening();
    if (state() == State::Failed)
        return;
    // Bound already (from the session's options, or kept by the desktop from an earlier run):
    // binding again would only bring up the desktop's settings.
    if (response == 0 &&
        PortalShortcuts::lists(results.value(QStringLiteral("shortcuts")), m_name)) {
        qCDebug(lcDesktop) << "The desktop portal has the global shortcut already";
        setState(State::Bound);
        return;
    }
    // A non-zero response is no failure here: like a list without our name, it just leads on to
    // binding.
    bindShortcuts();
}

// Reached when the ListShortcuts call itself returns an error. A call that is accepted but
// answered with a non-zero response goes through shortcutsListed() instead, and both ways end in
// bindShortcuts().
void PortalHotKey::listRejected(const QString &why)
{
    // A portal that cannot list may still bind.
    qCDebug(lcDesktop).noquote() << "The desktop portal did not list its shortcuts:" << why;
    stopListening();
    bindShortcuts();
}

void PortalHotKey::shortcutsBound(uint response, const QVariantMap &results)
{
    stopListening();
    if (state() == State::Failed)
        return;
    // 1: the user said no in the desktop's dialog; 2: anything else went wrong.
    if (response != 0) {
        fail(QStringLiteral("the shortcut was not bound (response %1)").arg(response));
        return;
    }
    // The answer lists what the desktop really bound; a success without ours binds nothing.
    if (!PortalShortcuts::lists(results.value(QStringLiteral("shortcuts")), m_name)) {
        fail(QStringLiteral("the portal's answer does not list the shortcut"));
        return;
    }
    qCDebug(lcDesktop) << "The desktop portal bound the global shortcut";
    setState(State::Bound);
}

void PortalHotKey::portalActivated(const QDBusMessage &signal)
{
    // Activated(o session_handle, s shortcut_id, t timestamp, a{sv} options)
    const QList<QVariant> arguments = signal.arguments();
    // The size is tested before the arguments are read, since at() needs a valid index. Presses
    // that arrive before the state is Bound, or that carry another session or shortcut id, are
    // dropped.
    if (state() != State::Bound || arguments.size() < 2 ||
        arguments.at(0).value<QDBusObjectPath>().path() != m_session ||
        arguments.at(1).toString() != m_name)
        return;
    postPress(id());
}

// Failed is final: nothing here leaves that state, and the reply handlers return early once it is
// set. The first check keeps a second failure from logging again. m_session is left alone so that
// the destructor can still close it.
void PortalHotKey::fail(const QString &why)
{
    if (state() == State::Failed)
        return;
    stopListening();
    qCWarning(lcDesktop).noquote()
        << "No global shortcut from the desktop portal:" << why
        << "- bind `quillon --toggle` to a key in the desktop's settings";
    setState(State::Failed);
}
