#pragma once

#include <cstdint>
#include <string>

namespace vormelo {

// Result codes of window operations. The numbers are stable: they appear in messages shown to
// the user ("… refused the window operation (-25200).").
enum class AXError : std::int32_t {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,       // a bad value
    invalidUIElement = -25202,      // the window is gone (BadWindow)
    cannotComplete = -25204,        // no answer in time
    attributeUnsupported = -25205,  // the window manager does not support it
    notImplemented = -25208,        // the window manager does not support it
    apiDisabled = -25211,           // connection lost, or no EWMH window manager
    noValue = -25212,
};

// The sentence shown to the user for a failed window operation.
std::string errorDescription(AXError code);

}  // namespace vormelo
