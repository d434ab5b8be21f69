#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "core/Identifier.h"
#include "core/Instant.h"

namespace vormelo {

// An opaque handle of another application's window: the X client window id. Two handles denote
// the same window when their ids are equal.
struct WindowElement {
    std::uint32_t window = 0;
    auto operator<=>(const WindowElement&) const = default;
};

// One window as last read.
struct WindowSnapshot {
    WindowElement element;
    std::int32_t pid = 0;
    std::string appName;   // "Application" when the application has no name
    std::string bundleID;  // "pid.<pid>" when the application has no identifier
    std::optional<Instant> launchDate;
    std::string document;
    std::string title;
    Rect frame;  // outer frame, decorations included
    Size minimumSize;
    bool minimized = false;
    bool fullScreen = false;
    bool canResize = false;
    // This program's hidden mark on the window: a run of it minimised the window under this
    // identifier and has not given it back yet.
    std::optional<Identifier> hiddenMark;

    bool operator==(const WindowSnapshot&) const = default;
};

// What one scan found. Windows of a process in `failedPIDs` were not all read: the caller must
// treat them as not seen in this scan, not as closed.
struct ScanResult {
    std::vector<WindowSnapshot> windows;
    std::set<std::int32_t> failedPIDs;
    std::vector<WindowElement> invalidElements;
    std::set<std::int32_t> successfulPIDs;
    bool authorized = false;
    // The programs with an ordinary window that was left out only because the window manager
    // does not let it be minimised (some window managers never minimise anything).
    std::set<std::string> unminimizableApplications;
    bool operator==(const ScanResult&) const = default;
};

}  // namespace vormelo

template <>
struct std::hash<vormelo::WindowElement> {
    std::size_t operator()(const vormelo::WindowElement& e) const noexcept {
        return std::hash<std::uint32_t>{}(e.window);
    }
};
