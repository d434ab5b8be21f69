#pragma once

#include <functional>
#include <optional>

#include "access/AccessibilityClient.h"
#include "app/control/ControlProtocol.h"

namespace vormelo {

class WindowManager;

// What the commands of the running program act on: the window manager, and the program's own
// windows and life.
struct ControlTarget {
    WindowManager& manager;
    std::function<void()> showBoard;
    std::function<void()> showSettings;
    std::function<void()> quit;
    // The window the window manager has active; nothing when none or unknown.
    std::function<std::optional<WindowElement>()> activeWindow;
};

// Carries out one checked request through the same window manager operations as the board, the
// tray menu and the shortcuts, and says what was done. Main thread only.
ControlAnswer runControlCommand(const ControlRequest& request, ControlTarget& target);

}  // namespace vormelo
