#pragma once

#include <compare>

namespace vormelo {

// A point in time, kept as seconds (with fraction) since 2001-01-01 00:00:00 UTC, which is also
// its stored form.
struct Instant {
    double secondsSince2001 = 0;

    // Seconds between 1970-01-01 and 2001-01-01, both UTC.
    static constexpr double unixEpochOffset = 978307200.0;

    static Instant fromUnixSeconds(double seconds) { return {seconds - unixEpochOffset}; }
    double unixSeconds() const { return secondsSince2001 + unixEpochOffset; }

    auto operator<=>(const Instant&) const = default;
};

}  // namespace vormelo
