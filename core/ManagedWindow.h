#pragma once

#include <optional>
#include <string>

#include "core/Geometry.h"
#include "core/Identifier.h"

namespace vormelo {

// The live record of one window that the window manager tracks. Never stored as such.
struct ManagedWindow {
    Identifier id;
    std::string appName;
    std::string bundleID;
    std::string title;
    std::optional<Identifier> projectID;  // absent: unassigned
    bool isMinimized = false;
    bool isMinimizedByManager = false;
    Rect frame;
    Size minimumSize;
    std::string screenID;
    bool canResize = false;
    bool isFullScreen = false;

    bool operator==(const ManagedWindow&) const = default;
};

}  // namespace vormelo
