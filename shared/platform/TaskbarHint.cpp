/*
 * Sets the two EWMH skip states on an X11 window by one of two routes. A visible window gets them
 * through a request sent to the root window for the window manager; a window not yet shown has
 * them merged into its own _NET_WM_STATE property. Both routes use atoms looked up by name first,
 * and each lookup waits for the X server's answer.
 */
#include "shared/platform/TaskbarHint.h"

#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "shared/platform/X11Connection.h"

namespace velmora::platform {

namespace {

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    // The 0 (only_if_exists) makes the server create an atom it does not know yet.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The states a window not yet shown already asks for.
std::vector<xcb_atom_t> statesOf(xcb_connection_t* connection, xcb_window_t window,
                                 xcb_atom_t property) {
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    // A window without the property answers with type None and format 0, which gives an empty
    // list.
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM) {
        return {};
    }
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 8 bytes make two atoms.
    return {atoms, atoms + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t)};
}

}  // namespace

void keepOffTaskbar(QWindow& window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) {
        return;
    }
    // winId() creates the native window if there is none yet, so the property has a window to go
    // on.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t state = atomNamed(connection, "_NET_WM_STATE");
    const std::array<xcb_atom_t, 2> skips = {atomNamed(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                             atomNamed(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (window.isVisible()) {
        // A shown window belongs to the window manager, which is asked.
        constexpr uint32_t kAdd = 1;
        constexpr uint32_t kFromApplication = 1;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = state;
        message.data.data32[0] = kAdd;
        message.data.data32[1] = skips[0];
        message.data.data32[2] = skips[1];
        message.data.data32[3] = kFromApplication;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        // Before the first map the window states its wishes itself; Qt adds
        // its own to these when it shows the window.
        std::vector<xcb_atom_t> states = statesOf(connection, id, state);
        for (const xcb_atom_t skip : skips) {
            if (std::find(states.begin(), states.end(), skip) == states.end()) {
                states.push_back(skip);
            }
        }
        // Replaces the whole list, so it must include the states read above.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(states.size()), states.data());
    }
    // xcb only queues requests; without the flush they could wait in the buffer until something
    // else sends it.
    xcb_flush(connection);
}

}  // namespace velmora::platform
