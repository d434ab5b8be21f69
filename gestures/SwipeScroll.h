#pragma once

#include <cstdint>

namespace vormelo {

// Gesture phase bits, the same for `phase` and `momentumPhase`.
namespace scroll_phase {
inline constexpr std::uint32_t began = 0x1;
inline constexpr std::uint32_t stationary = 0x2;
inline constexpr std::uint32_t changed = 0x4;
inline constexpr std::uint32_t ended = 0x8;
inline constexpr std::uint32_t cancelled = 0x10;
inline constexpr std::uint32_t mayBegin = 0x20;

inline bool isEnding(std::uint32_t phase) {
    return (phase & (ended | cancelled)) != 0;
}
}  // namespace scroll_phase

// One scroll event as the recogniser sees it, already reduced from the platform's event.
struct SwipeScroll {
    double deltaX = 0;                // precise horizontal delta, in points
    double deltaY = 0;                // precise vertical delta, in points
    std::uint32_t phase = 0;          // scroll_phase bits
    std::uint32_t momentumPhase = 0;  // scroll_phase bits; 0 when the event is not momentum
    bool precise = false;             // a touchpad or other continuous device, not wheel lines
    bool option = false;              // of Shift, Control, Alt and Super, exactly Alt is held
    bool otherModifiers = false;      // Shift, Control or Super is held, whatever Alt does
    bool inverted = false;            // the device reports its direction inverted (natural)
};

}  // namespace vormelo
