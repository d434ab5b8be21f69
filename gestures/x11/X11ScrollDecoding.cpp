/*
 * Turns the valuators of a raw XInput 2 event into the scroll record the recogniser takes. Decoded
 * values go through scrollDelta, which measures each axis in wheel clicks, and then through
 * swipeScrollFrom, which flips the signs and scales to points. The only state is the last position
 * of absolute axes, kept in the caller's ScrollDevice, so the events of one device must be passed
 * in order of arrival.
 */
#include "gestures/x11/X11ScrollDecoding.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace vormelo::x11 {

// Mask 0b1100 with values {1.5, -2} gives valuator 2 = 1.5 and valuator 3 = -2.
std::vector<ValuatorValue> decodeValuators(std::span<const std::uint32_t> mask,
                                           std::span<const double> values) {
    std::vector<ValuatorValue> decoded;
    std::size_t next = 0;
    for (std::size_t word = 0; word < mask.size(); ++word) {
        for (unsigned bit = 0; bit < 32; ++bit) {
            if ((mask[word] & (1u << bit)) == 0) {
                continue;
            }
            if (next >= values.size()) {
                return decoded;
            }
            const auto number = word * 32 + bit;
            // Past this limit the cast below would wrap, so bit 65536 would pass for valuator 0.
            if (number > UINT16_MAX) {
                return decoded;
            }
            decoded.push_back({static_cast<std::uint16_t>(number), values[next++]});
        }
    }
    return decoded;
}

// The fraction always adds upwards, also below zero: -1 with fraction 0x80000000 is -0.5.
double fixedToDouble(std::int32_t integral, std::uint32_t fraction) {
    return static_cast<double>(integral) + static_cast<double>(fraction) / 4294967296.0;
}

bool looksLikeTouchpad(std::string_view name, bool hasTouchpadProperty) {
    if (hasTouchpadProperty) {
        return true;
    }
    std::string lower(name);
    // Taking unsigned char matters: std::tolower is undefined for negative values, which non-ASCII
    // bytes of a name can be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("touchpad") != std::string::npos ||
           lower.find("trackpad") != std::string::npos;
}

bool naturalScrolling(std::optional<std::uint8_t> libinputFlag,
                      std::optional<std::int32_t> synapticsVerticalDistance) {
    // A published libinput flag decides alone, even when it is 0; the synaptics distance counts
    // only without it.
    if (libinputFlag) {
        return *libinputFlag != 0;
    }
    return synapticsVerticalDistance && *synapticsVerticalDistance < 0;
}

namespace {
// Movement of one axis in clicks, or nothing when the event did not touch it.
std::optional<double> axisDelta(ScrollAxis& axis, const std::vector<ValuatorValue>& values) {
    const auto found = std::find_if(values.begin(), values.end(), [&](const ValuatorValue& v) {
        return v.number == axis.number;
    });
    if (found == values.end()) {
        return std::nullopt;
    }
    double movement = found->value;
    if (!axis.relative) {
        const auto last = axis.lastValue;
        // Stored before the check for a first position, so the next event has something to be
        // measured against.
        axis.lastValue = found->value;
        if (!last) {
            return std::nullopt;  // the first position only sets where we stand
        }
        movement = found->value - *last;
    }
    // The sign of the increment is dropped, so direction comes from the movement alone: 30 with
    // increment -15 is 2 clicks. Zero or non-finite increments count as 1, which keeps the
    // division defined.
    const double increment =
        std::isfinite(axis.increment) && axis.increment != 0 ? std::abs(axis.increment) : 1;
    return movement / increment;
}
}  // namespace

std::optional<ScrollDelta> scrollDelta(ScrollDevice& device,
                                       const std::vector<ValuatorValue>& values) {
    std::optional<double> horizontal, vertical;
    if (device.horizontal) {
        horizontal = axisDelta(*device.horizontal, values);
    }
    if (device.vertical) {
        vertical = axisDelta(*device.vertical, values);
    }
    if (!horizontal && !vertical) {
        return std::nullopt;
    }
    return ScrollDelta{horizontal.value_or(0), vertical.value_or(0)};
}

SwipeScroll swipeScrollFrom(ScrollDelta clicks, std::uint32_t phase, bool precise,
                            std::uint16_t modifiers, bool natural) {
    const std::uint16_t relevant =
        modifier::shift | modifier::control | modifier::alt | modifier::super;
    // Lock bits such as Caps Lock are masked out, so Alt with Caps Lock on still counts as Alt
    // alone.
    const std::uint16_t held = modifiers & relevant;
    return {
        .deltaX = -clicks.horizontal * pointsPerClick,
        .deltaY = -clicks.vertical * pointsPerClick,
        .phase = phase,
        .momentumPhase = 0,  // X drivers coast, if at all, as ordinary scroll events
        .precise = precise,
        .option = held == modifier::alt,
        .otherModifiers = (held & ~modifier::alt) != 0,
        .inverted = natural,
    };
}

}  // namespace vormelo::x11
