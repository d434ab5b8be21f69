#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Geometry.h"
#include "core/Identifier.h"
#include "core/Instant.h"

namespace vormelo {

// What is remembered of one window so that it can be recognised after a restart and what was
// done to it can be undone.
struct SavedWindow {
    Identifier id;
    std::string bundleID;
    std::string title;
    std::string document;
    std::int32_t processID = 0;
    std::optional<Instant> launchDate;
    std::optional<Identifier> projectID;
    bool minimizedByManager = false;
    // The frame before the window was first moved or resized; absent when it never was.
    std::optional<Rect> originalFrame;

    bool operator==(const SavedWindow&) const = default;
};

}  // namespace vormelo
