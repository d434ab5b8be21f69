#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "access/AccessibilityClient.h"
#include "manager/ArrangementPlanner.h"
#include "manager/MinimizeOwnership.h"

namespace vormelo {

// The clock of the bounded waits in a batch; tests replace it so that waiting costs nothing.
struct BatchClock {
    std::function<std::chrono::steady_clock::time_point()> now = [] {
        return std::chrono::steady_clock::now();
    };
    std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds d) {
        std::this_thread::sleep_for(d);
    };
};

struct MinimizeOutcome {
    Identifier id;
    bool minimize = false;  // false: a restore
    AXError error = AXError::success;
    // A minimise the window manager took but had not carried out when the wait ended: the window
    // is ours, and not minimised yet.
    bool confirmed = true;
    bool operator==(const MinimizeOutcome&) const = default;
};

struct FullScreenExit {
    Identifier id;
    bool canResize = false;
    bool operator==(const FullScreenExit&) const = default;
};

struct BatchResult {
    std::vector<FullScreenExit> exits;
    std::vector<MinimizeOutcome> outcomes;
    std::vector<std::string> messages;
    // Programs whose windows the window manager would not minimise (attributeUnsupported): the
    // next scan leaves them out; the manager names them once instead of a message per window.
    std::set<std::string> unminimizableApplications;
    // The window manager lays out windows itself (a tiling one): no window was moved.
    bool placementRefused = false;
    // At least one window was moved as planned.
    bool anyPlaced = false;
};

// All the waits of one batch (for full-screen exits, minimises and restores, moves) end this long
// after it started at the latest, so that many groups do not add up their own deadlines; a
// window not confirmed by then gets the code of a wait that ran out.
inline constexpr std::chrono::milliseconds batchWaitBudget{3000};

// Carries out a plan through window access, on the accessibility queue: leave full screen, then
// minimise and restore, then set frames. Every problem becomes a message line; none stops the
// batch. Only windows in `ownership` are restored; a window joins `ownership` before its minimise
// request is sent and stays once the request went out, and leaves it when a restore succeeds.
// The waits stop at once when window access is interrupted (quitting).
BatchResult runArrangementBatch(AccessibilityClient& client,
                                const std::map<Identifier, WindowSnapshot>& handles,
                                MinimizeOwnership& ownership, const ArrangementPlan& plan,
                                const BatchClock& clock = {});

}  // namespace vormelo
