// Arrangement: plan on the main thread, write on the accessibility queue, report back.
#include <cmath>
#include <set>

#include "core/NumberGuard.h"
#include "manager/WindowManager.h"

namespace vormelo {

namespace {

// Turns the manager's current state into a plan of window changes, runs it as one batch on a queue
// and folds the outcome back into the window list. Control passes from arrangeNow through run to
// the queue, and returns to finishBatch by a post to the main thread. isBusy_ stays set for that
// round trip, so a request made meanwhile is only noted in pendingArrangement_ and taken up when
// the batch finishes. Changing the active project's layout or main ratio saves the state and
// enters the same path.
const std::string placementRefusedMessage =
    "The window manager lays out windows itself, so Vormelo leaves their places and sizes to it "
    "and only shows and hides them.";

}  // namespace

void WindowManager::arrangeNow() {
    // The order of these checks matters: a space transition keeps the request even while paused,
    // missing trust drops it without touching the flag, and a pause clears it but still serves a
    // requested activation.
    if (pendingSpaceTransition_) {
        pendingArrangement_ = true;
        return;
    }
    if (!isTrusted_)
        return;
    if (paused_) {
        pendingArrangement_ = false;
        activateRequestedProject();
        return;
    }
    if (isBusy_ || scanning_) {
        pendingArrangement_ = true;
        return;
    }
    pendingArrangement_ = false;
    auto plan =
        planArrangement(state_, windows_, currentDisplays(), originalFrames_, primaryWindow_);
    if (plan.message)
        setMessage(*plan.message);
    run(std::move(plan));
}

void WindowManager::run(ArrangementPlan plan) {
    if (plan.empty()) {
        arrangementChanged();
        activateRequestedProject();
        return;
    }
    setBusy(true);
    for (const auto& action : plan.actions) {
        if (action.kind == WindowAction::Kind::restore) {
            restoresInFlight_.insert(action.windowID);
        } else {
            minimizesInFlight_.insert(action.windowID);
        }
    }
    // The job works on its own copy of the handles, so a later change of handles_ cannot disturb
    // it, while ownership_ is shared with the main thread. The job itself must not use this: only
    // the posted part may, once the alive token is checked.
    env_.queue.async([&client = env_.client, &mainThread = env_.mainThread, clock = env_.batchClock,
                      alive = std::weak_ptr<bool>(alive_), handles = handles_,
                      ownership = ownership_, plan = std::move(plan), this] {
        auto result = runArrangementBatch(client, handles, *ownership, plan, clock);
        mainThread.post([alive, result = std::move(result), this] {
            if (auto token = alive.lock(); token && *token)
                finishBatch(result);
        });
    });
}

void WindowManager::finishBatch(const BatchResult& result) {
    restoresInFlight_.clear();
    minimizesInFlight_.clear();
    auto windows = windows_;
    const auto byID = indexByID(windows);
    const auto find = [&](const Identifier& id) {
        const auto found = byID.find(id);
        return found == byID.end() ? nullptr : found->second;
    };
    for (const auto& exit : result.exits) {
        if (auto* window = find(exit.id)) {
            window->isFullScreen = false;
            window->canResize = exit.canResize;
        }
    }
    // The plan was made while these windows counted as full screen, so they need another pass to
    // get their places.
    if (!result.exits.empty())
        pendingArrangement_ = true;
    for (const auto& outcome : result.outcomes) {
        auto* window = find(outcome.id);
        if (outcome.error != AXError::success || window == nullptr)
            continue;
        // Read from the shared set now, not from the outcome: a confirmed minimise whose ownership
        // was withdrawn in the meantime ends with both flags false.
        const bool owned = ownership_->contains(outcome.id);
        // A minimise not carried out yet leaves the window as it is, but ours.
        if (outcome.confirmed)
            window->isMinimized = outcome.minimize && owned;
        window->isMinimizedByManager = owned;
    }
    setWindows(std::move(windows));
    // This has to come before the calls at the end, since arrangeNow would only note the request
    // and refreshWindows would return at once while busy.
    setBusy(false);

    auto lines = result.messages;
    if (auto news = unminimizableNews(result.unminimizableApplications))
        lines.insert(lines.begin(), std::move(*news));
    // Once, until the window manager moves a window again: a tiling window manager keeps every
    // window where it puts it.
    if (result.placementRefused) {
        placementRefused_ = true;
    } else if (result.anyPlaced) {
        placementRefused_ = false;
        toldPlacementRefused_ = false;
    }
    if (result.placementRefused && !toldPlacementRefused_) {
        toldPlacementRefused_ = true;
        lines.insert(lines.begin(), placementRefusedMessage);
    }
    if (!lines.empty()) {
        std::vector<std::string> distinct;
        for (const auto& line : lines) {
            if (std::find(distinct.begin(), distinct.end(), line) == distinct.end())
                distinct.push_back(line);
        }
        // The first three different lines survive, which is why the two general messages are
        // inserted at the front: refusal, news, A, A, B becomes refusal, news, A.
        if (distinct.size() > 3)
            distinct.resize(3);
        std::string joined;
        for (const auto& line : distinct)
            joined += (joined.empty() ? "" : "\n") + line;
        setMessage(joined);
    }
    persist();
    arrangementChanged();
    if (pendingArrangement_) {
        arrangeNow();
    } else {
        refreshWindows();
        activateRequestedProject();
    }
}

void WindowManager::setLayout(WindowLayout layout) {
    auto state = state_;
    for (auto& project : state.projects) {
        if (state.activeProjectID && project.id == *state.activeProjectID) {
            project.layout = layout;
            // This moves away the list the loop is walking, so the function has to return without
            // another iteration.
            setState(std::move(state));
            persist();
            arrangeNow();
            return;
        }
    }
}

void WindowManager::setMainRatio(double ratio) {
    if (!std::isfinite(ratio))
        return;
    auto state = state_;
    for (auto& project : state.projects) {
        if (state.activeProjectID && project.id == *state.activeProjectID) {
            project.mainRatio = guardedMainRatio(ratio);
            setState(std::move(state));
            persist();
            arrangeNow();
            return;
        }
    }
}

}  // namespace vormelo
