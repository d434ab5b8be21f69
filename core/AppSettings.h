#pragma once

namespace vormelo {

// The user's settings. A default-constructed value holds the defaults of a new installation.
struct AppSettings {
    double gap = 10.0;  // points between windows, 0 … 32
    bool ridividazaEnabled = true;
    bool autoAssignNewWindows = true;
    bool seamResizingEnabled = true;
    bool projectSwipeEnabled = false;
    bool projectSwipeReversed = false;
    double projectSwipeThreshold = 0.12;  // 0.06 … 0.3

    bool operator==(const AppSettings&) const = default;
};

}  // namespace vormelo
