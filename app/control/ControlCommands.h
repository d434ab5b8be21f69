#pragma once

#include <functional>
#include <optional>

#include "access/AccessibilityClient.h"
#include "app/control/ControlProtocol.h"

namespace vormelo {

class WindowEvents;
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
    // Tells when the active window changes; none: a focus is judged only when its time is up.
    WindowEvents* events = nullptr;
};

// Carries out one checked request through the same window manager operations as the board, the
// tray menu and the shortcuts, and gives `answer` what was done: at once, except for "focus",
// which is answered
// once the window manager has made the window active (the active window it names is the window
// and the arrangement the focus started is done), or, when that has not happened within a
// batch's budget, with a refusal saying that the window manager did not focus it. Main thread
// only; it goes on meanwhile, and `target` must outlive the answer.
void answerControlCommand(const ControlRequest& request, ControlTarget& target,
                          std::function<void(ControlAnswer)> answer);

}  // namespace vormelo
