/*
 * Forces a number into a range; non-finite input is replaced first because std::clamp would let
 * NaN through.
 */
#include "core/NumberGuard.h"

#include <algorithm>
#include <cmath>

namespace vormelo {

double guardedNumber(double value, double fallback, double lower, double upper) {
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, lower, upper);
}

}  // namespace vormelo
