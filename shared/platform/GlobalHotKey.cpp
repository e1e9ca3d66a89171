/*
 * Claims a key combination on the X server and turns its presses into activated(). The constructor
 * resolves the key to keycodes, collects the root window of each screen and grabs there; only if
 * every grab succeeds does it join Qt's native event filters, so the application object must exist
 * by then. The filter compares presses with the same keycodes, roots and modifier mask, and the
 * destructor removes filter and grabs.
 */
#include "shared/platform/GlobalHotKey.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

#include "shared/platform/X11Connection.h"

namespace velmora::platform {

namespace {
// Keysyms of digits and lower-case letters equal their ASCII codes, and the F keys are
// consecutive, so F5 is 0xffbe + 4 = 0xffc2. For other keys 0 makes the constructor give up.
xcb_keysym_t keysymFor(Qt::Key key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return 'a' + (key - Qt::Key_A);
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return '0' + (key - Qt::Key_0);
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        return 0xffbe + (key - Qt::Key_F1);  // XK_F1...
    }
    return 0;
}

// Alt and Meta are taken to sit on Mod1 and Mod4, the usual X layout; Ctrl+Alt gives 0x04 | 0x08 =
// 0x0c.
quint16 modifierMask(Qt::KeyboardModifiers modifiers) {
    quint16 mask = 0;
    if (modifiers.testFlag(Qt::AltModifier)) {
        mask |= XCB_MOD_MASK_1;
    }
    if (modifiers.testFlag(Qt::ControlModifier)) {
        mask |= XCB_MOD_MASK_CONTROL;
    }
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        mask |= XCB_MOD_MASK_SHIFT;
    }
    if (modifiers.testFlag(Qt::MetaModifier)) {
        mask |= XCB_MOD_MASK_4;
    }
    return mask;
}

// The combination must work with Caps Lock and Num Lock on or off.
constexpr quint16 kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                     XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Leaves out the lock bits: Ctrl+Alt with Num Lock on arrives as 0x1c and is compared as 0x0c.
constexpr quint16 kMeaningfulModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
}  // namespace

GlobalHotKey::GlobalHotKey(Qt::KeyboardModifiers modifiers, Qt::Key key, QObject* parent)
    : QObject(parent), m_modifiers(modifierMask(modifiers)) {
    xcb_connection_t* connection = x11Connection();
    const xcb_keysym_t keysym = keysymFor(key);
    if (!connection || keysym == 0) {
        return;
    }
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(connection), &xcb_key_symbols_free);
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols.get(), keysym)) {
        // One keysym may sit on several keycodes; the list ends with XCB_NO_SYMBOL and is the
        // caller's to free.
        for (xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code) {
            if (!m_keycodes.contains(*code)) {
                m_keycodes.append(*code);
            }
        }
        std::free(codes);
    }
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
         xcb_screen_next(&it)) {
        m_roots.append(it.data->root);
    }
    m_registered = !m_keycodes.isEmpty() && grab();
    if (m_registered) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

GlobalHotKey::~GlobalHotKey() {
    if (m_registered) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        ungrab();
    }
}

bool GlobalHotKey::grab() {
    xcb_connection_t* connection = x11Connection();
    bool ok = true;
    for (const quint32 root : m_roots) {
        for (const quint8 keycode : m_keycodes) {
            // A grab matches its modifiers exactly, so each keycode on each root needs four grabs,
            // one per lock state.
            for (const quint16 lock : kLockVariants) {
                const xcb_void_cookie_t cookie =
                    xcb_grab_key_checked(connection, 1, root, m_modifiers | lock, keycode,
                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
                // Another client holding the combination answers BadAccess.
                if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
                    std::free(error);
                    ok = false;
                }
            }
        }
    }
    // All or nothing: the loop runs on after a refusal, and the grabs that were obtained are
    // released here.
    if (!ok) {
        ungrab();
    }
    return ok;
}

void GlobalHotKey::ungrab() {
    xcb_connection_t* connection = x11Connection();
    if (!connection) {
        return;
    }
    for (const quint32 root : m_roots) {
        for (const quint8 keycode : m_keycodes) {
            for (const quint16 lock : kLockVariants) {
                xcb_ungrab_key(connection, keycode, root, m_modifiers | lock);
            }
        }
    }
    // The ungrab requests may sit in the output buffer until it is flushed.
    xcb_flush(connection);
}

bool GlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by a client and is not part of the type: 0x82 and 0x02 both
    // mean a key press.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS) {
        return false;
    }
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    if (!m_keycodes.contains(press->detail) ||
        (press->state & kMeaningfulModifiers) != m_modifiers || !m_roots.contains(press->event)) {
        return false;
    }
    emit activated();
    // Returning true keeps Qt from handling the press any further.
    return true;
}

}  // namespace velmora::platform
