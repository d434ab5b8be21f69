#pragma once

// Pure decoding of XInput 2 scroll input: which devices are touchpads, the scroll valuators of a
// raw event, and the SwipeScroll the recogniser sees. No X connection here, so every rule is
// tested with plain values, bad ones included.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gestures/SwipeScroll.h"

namespace vormelo::x11 {

// XI 2.1 scroll class of a valuator.
struct ScrollAxis {
    std::uint16_t number = 0;
    double increment = 1;             // valuator movement of one wheel click
    bool relative = true;             // relative valuators report deltas, absolute ones positions
    std::optional<double> lastValue;  // absolute valuators: the position last seen
};

struct ScrollDevice {
    std::uint16_t id = 0;
    std::string name;
    bool touchpad = false;
    bool natural = false;  // the driver inverts the scroll direction
    std::optional<ScrollAxis> vertical;
    std::optional<ScrollAxis> horizontal;
};

struct ValuatorValue {
    std::uint16_t number = 0;
    double value = 0;
};

// The values of the valuators a raw event carries: one value per set bit of the mask, in bit
// order. A mask with more bits than values stops at the last value.
std::vector<ValuatorValue> decodeValuators(std::span<const std::uint32_t> mask,
                                           std::span<const double> values);

// XI 2 FP3232 (32.32 fixed point) as a double.
double fixedToDouble(std::int32_t integral, std::uint32_t fraction);

// A touchpad publishes properties that only touchpad drivers set (libinput's tapping switch,
// synaptics' edges); a name that says so counts too.
bool looksLikeTouchpad(std::string_view name, bool hasTouchpadProperty);

// Natural scrolling from what the driver publishes: libinput's "Natural Scrolling Enabled" flag,
// or a negative synaptics vertical scrolling distance.
bool naturalScrolling(std::optional<std::uint8_t> libinputFlag,
                      std::optional<std::int32_t> synapticsVerticalDistance);

// Scroll movement of one raw event in wheel clicks (down and right positive, as X counts), or
// nothing when it moved no scroll valuator. Absolute valuators are turned into deltas against the
// last position, which is remembered in `device`.
struct ScrollDelta {
    double horizontal = 0;
    double vertical = 0;
};
std::optional<ScrollDelta> scrollDelta(ScrollDevice& device,
                                       const std::vector<ValuatorValue>& values);

// Core modifier bits (the state of a QueryPointer reply).
namespace modifier {
inline constexpr std::uint16_t shift = 1 << 0;
inline constexpr std::uint16_t control = 1 << 2;
inline constexpr std::uint16_t alt = 1 << 3;    // Mod1, where every common keymap puts Alt
inline constexpr std::uint16_t super = 1 << 6;  // Mod4, where every common keymap puts Super
}  // namespace modifier

// Points of scroll per wheel click: xf86-input-libinput reports finger scrolling in units of
// about a pixel, 15 of which make a click.
inline constexpr double pointsPerClick = 15;

// The recogniser's view of a scroll event. X counts down and right as positive; the recogniser
// takes the other convention (positive is up and left, for a device that is not inverted).
SwipeScroll swipeScrollFrom(ScrollDelta clicks, std::uint32_t phase, bool precise,
                            std::uint16_t modifiers, bool natural);

}  // namespace vormelo::x11
