#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ManagedWindow.h"
#include "core/PersistentState.h"
#include "core/WindowAction.h"
#include "manager/Display.h"

namespace vormelo {

struct WindowMove {
    Identifier id;
    Rect frame;
    bool operator==(const WindowMove&) const = default;
};

// What one arrangement does: minimise and restore windows, take windows out of full screen, and
// give windows their frames (window coordinates).
struct ArrangementPlan {
    std::vector<WindowAction> actions;
    std::vector<WindowMove> moves;
    std::vector<Identifier> fullScreenWindows;
    // The no-room message of the last window that did not fit its slot.
    std::optional<std::string> message;

    bool empty() const { return actions.empty() && moves.empty() && fullScreenWindows.empty(); }
};

// Plans the arrangement of the active project's windows on every display and the hiding of all
// other managed windows. Pure: it reads the values it is given and touches nothing.
ArrangementPlan planArrangement(const PersistentState& state,
                                const std::vector<ManagedWindow>& windows,
                                const std::vector<Display>& displays,
                                const std::map<Identifier, Rect>& originalFrames,
                                const std::optional<Identifier>& primaryWindow);

// A frame put back under "Keep my layout": no larger than the area and shifted inside it.
Rect fittedFrame(const Rect& original, const Rect& area);

}  // namespace vormelo
