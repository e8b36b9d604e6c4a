/*
 * Keeps a window out of the taskbar and the pager through the atoms in its _NET_WM_STATE.
 * setSkipTaskbar takes one of two routes: for a mapped window under a running window manager it
 * sends a request to the root window, and otherwise it reads the window's property, edits the list
 * and writes it back. The helpers wrap single xcb requests and free the replies they get. No atom
 * is kept between calls.
 */
#include "platform/X11TaskbarHints.h"

#include "platform/DesktopSession.h"

#include <QGuiApplication>
#include <QList>
#include <cstring>
#include <xcb/xcb.h>

namespace telvane {

namespace {

// Null on any platform plugin but xcb, which setSkipTaskbar takes as its sign to do nothing. The
// connection is Qt's own, so it must not be closed here.
xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    // The 0 lets the server create a name it doesn't know yet, so XCB_ATOM_NONE comes back just
    // when the request fails.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

QList<xcb_atom_t> atomList(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    QList<xcb_atom_t> atoms;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    // A window without the property still gets a reply, with no type set, so type and format are
    // tested before the data is read as atoms. The list then stays empty.
    if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 12 bytes are 3 atoms.
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < count; ++i)
            atoms.append(data[i]);
    }
    // The data points into the reply, so it is freed after the atoms are copied.
    free(reply);
    return atoms;
}

xcb_window_t rootWindow(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// A window manager that follows the desktop conventions announces itself on the root window.
bool windowManagerRunning(xcb_connection_t* connection)
{
    const xcb_atom_t check = internAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, rootWindow(connection), check, XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    const bool running = reply && xcb_get_property_value_length(reply) > 0;
    free(reply);
    return running;
}

} // namespace

bool X11TaskbarHints::availableHere()
{
    // An X11 application in a Wayland session runs on XWayland, where the hint still holds.
    return !DesktopSession::isWayland();
}

void X11TaskbarHints::setSkipTaskbar(quintptr windowId, bool skip, bool mapped)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const auto id = static_cast<xcb_window_t>(windowId);
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = internAtom(connection, "_NET_WM_STATE_SKIP_PAGER");

    if (mapped && windowManagerRunning(connection)) {
        // A mapped window's state belongs to the window manager: ask it to change it.
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        // The event goes to the root window; this field tells the window manager which window is
        // meant.
        message.window = id;
        message.type = state;
        message.data.data32[0] = skip ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
        message.data.data32[1] = skipTaskbar;
        message.data.data32[2] = skipPager;
        message.data.data32[3] = 1; // the request comes from an application
        xcb_send_event(connection, 0, rootWindow(connection),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        // Other states in the list survive, and taking both atoms out first avoids duplicates.
        // With "above" and skip-taskbar set, skip gives "above", skip-taskbar and skip-pager;
        // without skip, "above" is left.
        QList<xcb_atom_t> atoms = atomList(connection, id, state);
        atoms.removeAll(skipTaskbar);
        atoms.removeAll(skipPager);
        if (skip)
            atoms << skipTaskbar << skipPager;
        if (atoms.isEmpty())
            xcb_delete_property(connection, id, state);
        else
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                                static_cast<uint32_t>(atoms.size()), atoms.constData());
    }
    // xcb buffers requests, so without this the change could wait until something else flushes the
    // connection.
    xcb_flush(connection);
}

} // namespace telvane
