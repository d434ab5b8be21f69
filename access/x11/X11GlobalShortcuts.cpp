/*
 * Grabs Control+Alt with the digits 1, 2 and 3 on the root window and emits the digit's number
 * when one is pressed. Setup has to come first, because the grabs are built from the keycodes and
 * modifier bits it looks up. Registration records granted grabs in held_, which unregistering uses
 * to release them and event reading uses to tell whether presses count. Events reach readEvents
 * through a socket notifier, or through a queued call after registration.
 */
#include "access/x11/X11GlobalShortcuts.h"

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>

namespace vormelo {

using x11::XcbReply;

namespace {

// The modifier bit (Mod1..Mod5 and the others) that carries one of `keysyms`, from the server's
// modifier mapping; nothing when no key with one of them is a modifier.
std::optional<std::uint16_t> modifierMaskFor(xcb_connection_t* c, xcb_key_symbols_t* symbols,
                                             std::initializer_list<xcb_keysym_t> keysyms) {
    std::vector<xcb_keycode_t> keycodes;
    for (xcb_keysym_t keysym : keysyms) {
        XcbReply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, keysym));
        // A keysym can sit on several keys: xcb returns a list ended by XCB_NO_SYMBOL, or null
        // when no key has it.
        for (const xcb_keycode_t* k = codes.get(); k && *k != XCB_NO_SYMBOL; ++k) {
            keycodes.push_back(*k);
        }
    }
    xcb_generic_error_t* rawError = nullptr;
    XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), &rawError));
    XcbReply<xcb_generic_error_t> error(rawError);
    if (!mapping || error) {
        return std::nullopt;
    }
    const xcb_keycode_t* table = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    // The table has eight rows in the order Shift, Lock, Control, Mod1 to Mod5. With 4 keycodes
    // per modifier, Mod1 is row 3, entries 12 to 15, and gives the bit 1 << 3 = 8. Unused slots
    // hold 0.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = table[modifier * perModifier + i];
            if (code != 0 && std::find(keycodes.begin(), keycodes.end(), code) != keycodes.end()) {
                return static_cast<std::uint16_t>(1u << modifier);
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::unique_ptr<X11GlobalShortcuts> X11GlobalShortcuts::connect(const char* displayName) {
    auto connection = x11::XcbConnection::open(displayName);
    if (!connection) {
        return nullptr;
    }
    std::unique_ptr<X11GlobalShortcuts> shortcuts(new X11GlobalShortcuts(std::move(*connection)));
    if (!shortcuts->setUp()) {
        return nullptr;
    }
    return shortcuts;
}

X11GlobalShortcuts::X11GlobalShortcuts(x11::XcbConnection connection)
    : connection_(std::move(connection)) {}

// The grabs are released here while the connection is still open, since members are destroyed
// after this body.
X11GlobalShortcuts::~X11GlobalShortcuts() {
    unregisterShortcuts();
}

bool X11GlobalShortcuts::setUp() {
    xcb_connection_t* c = connection_.get();
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    if (!symbols) {
        return false;
    }
    const xcb_keysym_t digits[count] = {XK_1, XK_2, XK_3};
    bool found = true;
    for (int i = 0; i < count; ++i) {
        XcbReply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, digits[i]));
        if (!codes || *codes == XCB_NO_SYMBOL) {
            // Only noted, not returned at once, so that the symbol table is freed first.
            found = false;
        } else {
            digitKeycodes_[i] = *codes;
        }
    }
    // Alt and Num Lock are usually Mod1 and Mod2; the server's mapping says for sure.
    altMask_ = modifierMaskFor(c, symbols, {XK_Alt_L, XK_Alt_R, XK_Meta_L}).value_or(altMask_);
    numLockMask_ = modifierMaskFor(c, symbols, {XK_Num_Lock}).value_or(numLockMask_);
    xcb_key_symbols_free(symbols);
    if (!found) {
        return false;
    }

    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, &X11GlobalShortcuts::readEvents);
    return true;
}

// X matches a grab's modifiers exactly, so one grab would stop working as soon as Caps Lock or Num
// Lock is on. With Alt on Mod1 and Num Lock on Mod2 the four masks are 12, 14, 28 and 30.
std::vector<X11GlobalShortcuts::Grab> X11GlobalShortcuts::variants(xcb_keycode_t keycode) const {
    const auto base = static_cast<std::uint16_t>(XCB_MOD_MASK_CONTROL | altMask_);
    const auto lock = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK);
    return {{keycode, base},
            {keycode, static_cast<std::uint16_t>(base | lock)},
            {keycode, static_cast<std::uint16_t>(base | numLockMask_)},
            {keycode, static_cast<std::uint16_t>(base | lock | numLockMask_)}};
}

// Calling this again replaces the earlier grabs. The result has one item per digit, numbered from
// 1, in order.
std::vector<GlobalShortcuts::Registration> X11GlobalShortcuts::registerShortcuts() {
    unregisterShortcuts();
    xcb_connection_t* c = connection_.get();
    // All twelve grabs are sent before the first answer is read.
    std::vector<std::vector<std::pair<Grab, xcb_void_cookie_t>>> requests(count);
    for (int i = 0; i < count; ++i) {
        for (const Grab& grab : variants(digitKeycodes_[i])) {
            // Asynchronous modes let keyboard and pointer events keep flowing while a grab is
            // active; synchronous ones would freeze them until released.
            requests[i].emplace_back(
                grab, xcb_grab_key_checked(c, 1, connection_.root(), grab.modifiers, grab.keycode,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    std::vector<Registration> result;
    for (int i = 0; i < count; ++i) {
        std::vector<Grab> granted;
        bool refused = false;
        for (const auto& [grab, cookie] : requests[i]) {
            // BadAccess (10): another client holds this key combination.
            if (x11::errorCodeOf(c, cookie) == 0) {
                granted.push_back(grab);
            } else {
                refused = true;
            }
        }
        // A digit is held with all four lock variants or not at all. If three are granted and one
        // is refused, the three are given back, since the shortcut would otherwise depend on the
        // state of the locks.
        if (refused) {
            for (const Grab& grab : granted) {
                x11::errorCodeOf(
                    c, xcb_ungrab_key_checked(c, grab.keycode, connection_.root(), grab.modifiers));
            }
        } else {
            held_.insert(held_.end(), granted.begin(), granted.end());
        }
        result.push_back({i + 1, !refused});
    }
    // The replies above may have pulled key events into xcb's queue.
    QMetaObject::invokeMethod(this, &X11GlobalShortcuts::readEvents, Qt::QueuedConnection);
    return result;
}

void X11GlobalShortcuts::unregisterShortcuts() {
    xcb_connection_t* c = connection_.get();
    std::vector<xcb_void_cookie_t> cookies;
    // All releases go out before the first result is read, which avoids waiting for the server
    // once per grab.
    for (const Grab& grab : held_) {
        cookies.push_back(
            xcb_ungrab_key_checked(c, grab.keycode, connection_.root(), grab.modifiers));
    }
    for (xcb_void_cookie_t cookie : cookies) {
        x11::errorCodeOf(c, cookie);  // nothing to do about a failure but not to leak it
    }
    // With the list empty, presses still waiting in the queue are ignored, and a second call has
    // nothing to release.
    held_.clear();
}

void X11GlobalShortcuts::readEvents() {
    xcb_connection_t* c = connection_.get();
    // The queue must be drained: xcb may take several events off the socket in one read, and the
    // notifier does not fire again for those already in memory.
    while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
        XcbReply<xcb_generic_event_t> event(raw);
        // The top bit marks events that came through SendEvent; without it the plain event type
        // remains.
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_RELEASE) {
            const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(event.get());
            // X reports a held key as pairs of release and press, so releases are passed on with
            // their time, even when nothing is grabbed.
            repeats_.released(release->detail, release->time);
            continue;
        }
        if (type != XCB_KEY_PRESS || held_.empty()) {
            continue;
        }
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
        // Holding the keys switches once, as the shortcut does on other systems.
        if (!repeats_.pressed(press->detail, press->time)) {
            continue;
        }
        // Exactly Control and Alt among the modifiers that matter; the locks do not matter.
        const auto relevant = static_cast<std::uint16_t>(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL |
                                                         altMask_ | XCB_MOD_MASK_4);
        // With Alt on Mod1 the expected value is 4 + 8 = 12. A state of 28 includes Num Lock on
        // Mod2, is masked down to 12 and passes; 13 includes Shift and is rejected.
        if ((press->state & relevant) != (XCB_MOD_MASK_CONTROL | altMask_)) {
            continue;
        }
        for (int i = 0; i < count; ++i) {
            if (press->detail == digitKeycodes_[i]) {
                emit shortcutPressed(i + 1);
            }
        }
    }
    // The socket of a broken connection stays readable, so an enabled notifier would keep calling
    // this method without end.
    if (connection_.broken()) {
        notifier_->setEnabled(false);
    }
}

}  // namespace vormelo
