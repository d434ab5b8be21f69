#pragma once

#include <QSocketNotifier>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "access/GlobalShortcuts.h"
#include "access/x11/X11WindowEventsSupport.h"

namespace vormelo {

// Tells a held key's repeats from real presses: the server repeats a held key as a release and a
// press with the same time stamp (unless a client asked XKB for detectable auto-repeat).
class KeyRepeatFilter {
public:
    void released(xcb_keycode_t key, xcb_timestamp_t time) { lastRelease_ = {{key, time}}; }
    // True for a real press, false for a repeat.
    bool pressed(xcb_keycode_t key, xcb_timestamp_t time) {
        const bool repeat =
            lastRelease_ && lastRelease_->first == key && lastRelease_->second == time;
        lastRelease_.reset();
        return !repeat;
    }

private:
    std::optional<std::pair<xcb_keycode_t, xcb_timestamp_t>> lastRelease_;
};

// Control + Alt + 1, 2, 3 as key grabs on the root window, on a connection of its own that a
// QSocketNotifier watches on the main thread. Each shortcut is grabbed in four variants (plain,
// with Caps Lock, with Num Lock, with both), because a grab matches the modifier state exactly:
// without them the shortcut silently fails while a lock is on. A shortcut counts as registered
// only when all four grabs are granted; when another client holds one (BadAccess), the granted
// ones are released again and the shortcut is reported refused.
class X11GlobalShortcuts : public GlobalShortcuts {
    Q_OBJECT

public:
    // Nothing when the display cannot be reached or has no keys for the digits.
    static std::unique_ptr<X11GlobalShortcuts> connect(const char* displayName);
    ~X11GlobalShortcuts() override;

    std::vector<Registration> registerShortcuts() override;
    void unregisterShortcuts() override;

private:
    struct Grab {
        xcb_keycode_t keycode;
        std::uint16_t modifiers;
    };

    explicit X11GlobalShortcuts(x11::XcbConnection connection);
    bool setUp();
    void readEvents();
    std::vector<Grab> variants(xcb_keycode_t keycode) const;

    x11::XcbConnection connection_;
    xcb_keycode_t digitKeycodes_[count] = {};
    std::uint16_t altMask_ = XCB_MOD_MASK_1;
    std::uint16_t numLockMask_ = XCB_MOD_MASK_2;
    std::vector<Grab> held_;
    KeyRepeatFilter repeats_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vormelo
