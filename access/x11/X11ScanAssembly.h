#pragma once

// The rules of a scan over facts already read: which known snapshots belong to which application,
// the fallbacks to the previous snapshot, the size threshold and the tests for new windows. Kept
// apart from the X requests so that every rule can be tested without a server.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "access/WindowSnapshot.h"
#include "access/x11/X11WindowReads.h"

namespace vormelo::x11 {

// A frame counts in a scan only when it is larger than this in both directions.
inline constexpr double smallestScannedWidth = 40;
inline constexpr double smallestScannedHeight = 30;

// One application of a scan: a process owning managed windows, or one that a known snapshot
// names.
struct ScanApplication {
    std::int32_t pid = 0;
    std::string appName;
    std::string bundleID;
    std::optional<Instant> launchDate;
    // A window without any process identifier gets a pseudo-application (negative pid); having no
    // launch date to compare, its known snapshots match when they have none either.
    bool pseudo = false;
    // The process has ended (or its X client is gone): its known windows are no longer valid.
    bool gone = false;
    // _NET_CLIENT_LIST was read, so `windows` is complete.
    bool windowListRead = false;
    std::vector<WindowElement> windows;  // its managed windows, in client-list order
};

// `facts` holds what was read of every window of `applications` and of every known snapshot's
// window. `authorizedAfter` is the permission checked again after reading.
ScanResult assembleScan(const std::vector<ScanApplication>& applications,
                        const std::vector<WindowSnapshot>& known,
                        const std::map<WindowElement, WindowFacts>& facts, bool authorizedAfter);

}  // namespace vormelo::x11
