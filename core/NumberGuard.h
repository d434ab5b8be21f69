#pragma once

namespace vormelo {

// Numbers from outside are guarded one way everywhere: a value that is not finite becomes the
// default, a finite one is clamped to [lower, upper].
double guardedNumber(double value, double fallback, double lower, double upper);

namespace limits {
inline constexpr double mainRatioDefault = 0.6;
inline constexpr double mainRatioMin = 0.2;
inline constexpr double mainRatioMax = 0.8;
inline constexpr double gapDefault = 10;
inline constexpr double gapMin = 0;
inline constexpr double gapMax = 32;
inline constexpr double swipeThresholdDefault = 0.12;
inline constexpr double swipeThresholdMin = 0.06;
inline constexpr double swipeThresholdMax = 0.3;
inline constexpr int maxProjects = 12;
inline constexpr int maxProjectNameLength = 64;
}  // namespace limits

inline double guardedMainRatio(double v) {
    return guardedNumber(v, limits::mainRatioDefault, limits::mainRatioMin, limits::mainRatioMax);
}
inline double guardedGap(double v) {
    return guardedNumber(v, limits::gapDefault, limits::gapMin, limits::gapMax);
}
inline double guardedSwipeThreshold(double v) {
    return guardedNumber(v, limits::swipeThresholdDefault, limits::swipeThresholdMin,
                         limits::swipeThresholdMax);
}

}  // namespace vormelo
