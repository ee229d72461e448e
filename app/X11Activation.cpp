// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/X11Activation.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef TRANZORA_HAVE_XCB
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>
#endif

QByteArray startupRemoveMessage(const QByteArray &startupId)
{
    // Startup notification values are quoted when they hold a blank, a quote or a backslash.
    QByteArray value = startupId;
    if (value.contains(' ') || value.contains('"') || value.contains('\\')) {
        // Backslashes are doubled before quotes are escaped, so the backslash added in front of
        // each quote is not doubled again; for example x"y\z becomes remove: ID="x\"y\\z".
        value.replace('\\', "\\\\");
        value.replace('"', "\\\"");
        value = '"' + value + '"';
    }
    return "remove: ID=" + value;
}

// Takes the digits after the last "_TIME", so an earlier "_TIME" inside the id does not count:
// "..._TIME123456" gives 123456, while "_TIME" with nothing after it or "_TIMEabc" fails toUInt
// and gives 0, which callers treat as no time.
quint32 startupTime(const QByteArray &startupId)
{
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0)
        return 0;
    bool ok = false;
    const quint32 time = startupId.mid(at + 5).toUInt(&ok);
    return ok ? time : 0;
}

#ifdef TRANZORA_HAVE_XCB

namespace {

// Interns the name, creating the atom if the server has none yet, and waits for the reply; the
// reply is freed with std::free, and a failed request yields XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, false, static_cast<uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Startup notification messages go to the root window as client messages of 20 bytes each,
// the first of type _NET_STARTUP_INFO_BEGIN, the rest _NET_STARTUP_INFO, ending with a NUL.
void sendStartupMessage(xcb_connection_t *connection, xcb_window_t root, xcb_window_t from,
                        const QByteArray &message)
{
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    const QByteArray bytes = message + '\0';
    // The message plus its NUL goes out in slices of 20 bytes: a 45-byte message makes 46 bytes,
    // sent as 20, 20 and 6 at offsets 0, 20 and 40.
    for (qsizetype sent = 0; sent < bytes.size(); sent += 20) {
        // Value-initialised, so the unused data bytes of a short last slice stay zero.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = from;
        event.type = sent == 0 ? begin : more;
        std::memcpy(event.data.data8, bytes.constData() + sent,
                    static_cast<size_t>(std::min<qsizetype>(20, bytes.size() - sent)));
        xcb_send_event(connection, false, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char *>(&event));
    }
}

void requestActivation(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window,
                       quint32 time)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(connection, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 1; // asked by an application
    // The user's input time from the startup id, not this program's own last event time.
    event.data.data32[1] = time;
    xcb_send_event(connection, false, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
}

} // namespace

// The remove message is sent even when the id carries no time, so the launcher's busy cursor ends
// either way; the activation request is sent only with a time.
bool activateForStartup(QWidget &window, const QByteArray &startupId)
{
    // No native X11 interface means the program runs on another platform, or has no application
    // object yet.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || startupId.isEmpty())
        return false;
    xcb_connection_t *connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto id = static_cast<xcb_window_t>(window.winId());
    sendStartupMessage(connection, root, id, startupRemoveMessage(startupId));
    const quint32 time = startupTime(startupId);
    if (time != 0)
        requestActivation(connection, root, id, time);
    // Flushes both requests before returning, since nothing else here waits on the connection.
    xcb_flush(connection);
    return time != 0;
}

#else

// Without XCB support every call falls back to the caller's ordinary activation.
bool activateForStartup(QWidget &, const QByteArray &)
{
    return false;
}

#endif
