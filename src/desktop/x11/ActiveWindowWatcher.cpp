// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/x11/ActiveWindowWatcher.h"

#include "desktop/x11/X11Connection.h"

#include <QCoreApplication>

#include <cstdlib>

// Turns property changes on the root window into changed() signals. The constructor adds property
// events to what the connection already receives there and installs the object as a native event
// filter. For each matching event the filter reads the property afresh, so the signal carries the
// value at reading time. Without a connection or atom, no filter is installed.
ActiveWindowWatcher::ActiveWindowWatcher(QObject *parent)
    : QObject(parent)
{
    xcb_connection_t *c = X11Connection::connection();
    if (!c)
        return;
    m_atom = X11Connection::atom("_NET_ACTIVE_WINDOW");
    if (m_atom == XCB_ATOM_NONE)
        return;
    m_root = X11Connection::rootWindow();
    // Qt already listens to the root window's properties; ask again in case it does not.
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, m_root), nullptr);
    if (attributes) {
        // Setting the mask replaces this client's whole selection on the root window, so the bits
        // already selected are kept; dropping them would cut off events Qt relies on.
        const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &mask);
        std::free(attributes);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ActiveWindowWatcher::~ActiveWindowWatcher()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ActiveWindowWatcher::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !m_atom)
        return false;
    const auto *event = static_cast<xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    if (property->window == m_root && property->atom == m_atom)
        emit changed(activeWindow());
    // Never consumed: Qt gets the event as well.
    return false;
}

quint32 ActiveWindowWatcher::activeWindow() const
{
    xcb_connection_t *c = X11Connection::connection();
    if (!c)
        return 0;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, m_root, m_atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    quint32 window = 0;
    // The length is in bytes; an absent or empty property has 0, which leaves the window at 0.
    if (reply && xcb_get_property_value_length(reply) >= 4)
        window = *static_cast<const uint32_t *>(xcb_get_property_value(reply));
    std::free(reply);
    return window;
}
