#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "access/x11/X11DesktopEntries.h"
#include "access/x11/X11WindowReads.h"

namespace vormelo::x11 {

struct ApplicationIdentity {
    std::string bundleID;
    std::string appName;
};

// Names the application of `pid` from its windows, first match wins:
//   1. _GTK_APPLICATION_ID or _KDE_NET_WM_DESKTOP_FILE: that desktop-entry id, named by the entry
//   2. a desktop entry whose StartupWMClass is the WM_CLASS class (or instance) name
//   3. the WM_CLASS class name as both identifier and name
//   4. "pid." + pid, named "Application"
ApplicationIdentity identifyApplication(const std::vector<const WindowFacts*>& windows,
                                        std::int32_t pid, DesktopEntryIndex& entries);

}  // namespace vormelo::x11
