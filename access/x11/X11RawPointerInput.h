#pragma once

#include <cstdint>
#include <string>

#include "access/x11/X11WindowEventsSupport.h"
#include "core/Result.h"

namespace vormelo::x11 {

// A connection of its own that receives XInput 2 raw pointer events of every master device on
// the root window. Raw events carry no position; they reach us during other clients' grabs too,
// because we announce XI 2.2 (a window manager's grab while it moves a window, a menu's grab).
struct RawPointerInput {
    XcbConnection connection;
    std::uint8_t opcode = 0;  // the XInput extension's major opcode, to recognise its events
};

// `display` empty: $DISPLAY. `mask` is a set of XCB_INPUT_XI_EVENT_MASK_RAW_* bits. An error
// text when the display, XInput 2.2 or the selection is not available.
Result<RawPointerInput, std::string> openRawPointerInput(const std::string& display,
                                                         std::uint32_t mask);

}  // namespace vormelo::x11
