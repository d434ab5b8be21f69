#pragma once

#include <QSocketNotifier>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "access/GlobalShortcuts.h"
#include "access/x11/X11WindowEventsSupport.h"

namespace vormelo {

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
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vormelo
