#include "manager/ArrangementBatch.h"

#include <cmath>
#include <set>

namespace vormelo {

namespace {

using namespace std::chrono_literals;

constexpr auto fullScreenExitLimit = 1500ms;
constexpr auto restoreLimit = 600ms;
constexpr auto pollInterval = 10ms;
constexpr double sizeTolerance = 3;

class Batch {
public:
    Batch(AccessibilityClient& client, const std::map<Identifier, WindowSnapshot>& handles,
          MinimizeOwnership& ownership, const BatchClock& clock)
        : client_(client), handles_(handles), ownership_(ownership), clock_(clock) {}

    BatchResult run(const ArrangementPlan& plan) {
        for (const auto& id : plan.fullScreenWindows) {
            if (const auto* handle = find(id))
                leaveFullScreen(id, *handle);
        }
        for (const auto& action : plan.actions) {
            const auto* handle = find(action.windowID);
            if (handle == nullptr || failed_.count(action.windowID) > 0)
                continue;
            if (action.kind == WindowAction::Kind::restore) {
                restore(action.windowID, *handle);
            } else {
                minimize(action.windowID, *handle);
            }
        }
        for (const auto& move : plan.moves) {
            const auto* handle = find(move.id);
            if (handle == nullptr || failed_.count(move.id) > 0)
                continue;
            place(*handle, move.frame);
        }
        return std::move(result_);
    }

private:
    const WindowSnapshot* find(const Identifier& id) const {
        auto it = handles_.find(id);
        return it == handles_.end() ? nullptr : &it->second;
    }

    void note(std::string message) { result_.messages.push_back(std::move(message)); }

    // Polls `done` every 10 ms until it holds or `limit` has passed since `start`.
    template <typename Condition>
    void waitUntil(std::chrono::steady_clock::time_point start, std::chrono::milliseconds limit,
                   Condition done) {
        while (clock_.now() - start < limit) {
            if (done())
                return;
            clock_.sleep(pollInterval);
        }
    }

    void leaveFullScreen(const Identifier& id, const WindowSnapshot& window) {
        auto error = AXError::success;
        if (client_.fullScreenState(window.element) != false)
            error = client_.leaveFullScreen(window.element);
        if (error == AXError::success) {
            waitUntil(clock_.now(), fullScreenExitLimit, [&] {
                return client_.fullScreenState(window.element) == false &&
                       client_.isMovable(window.element);
            });
            const auto state = client_.fullScreenState(window.element);
            if (state == false) {
                const bool movable = client_.isMovable(window.element);
                result_.exits.push_back({id, movable});
                if (!movable) {
                    failed_.insert(id);
                    note(window.appName + " does not allow resizing after leaving full screen.");
                }
                return;
            }
            error = AXError::cannotComplete;
        }
        failed_.insert(id);
        note(window.appName + ": Could not leave full screen. " + errorDescription(error));
    }

    void restore(const Identifier& id, const WindowSnapshot& window) {
        if (!ownership_.contains(id))
            return;
        auto error = client_.setMinimized(window.element, false);
        if (error == AXError::success) {
            waitUntil(clock_.now(), restoreLimit,
                      [&] { return client_.minimizedState(window.element) != true; });
            if (client_.minimizedState(window.element) == true)
                error = AXError::cannotComplete;
        }
        if (error == AXError::success)
            ownership_.remove(id);
        record(id, false, error, window);
    }

    // The window's minimised state; nothing (and the no-response line) when it cannot be read.
    std::optional<bool> readMinimized(const WindowSnapshot& window) {
        const auto minimized = client_.minimizedState(window.element);
        if (!minimized)
            note(window.appName + ": The application did not respond.");
        return minimized;
    }

    void minimize(const Identifier& id, const WindowSnapshot& window) {
        const auto minimized = readMinimized(window);
        if (!minimized || *minimized)
            return;
        const auto error = client_.setMinimized(window.element, true);
        if (error == AXError::success)
            ownership_.insert(id);
        record(id, true, error, window);
    }

    void record(const Identifier& id, bool minimize, AXError error, const WindowSnapshot& window) {
        result_.outcomes.push_back({id, minimize, error});
        if (error != AXError::success)
            note(window.appName + ": " + errorDescription(error));
    }

    void place(const WindowSnapshot& window, const Rect& planned) {
        if (client_.fullScreenState(window.element) == true) {
            note(window.appName + " is still in full screen; its window was not moved.");
            return;
        }
        const auto minimized = readMinimized(window);
        if (!minimized || *minimized)
            return;  // minimised windows are not moved
        const auto error = client_.move(window.element, planned);
        if (error != AXError::success) {
            note(window.appName + ": " + errorDescription(error));
            return;
        }
        const auto actual = client_.frame(window.element);
        if (actual && (actual->width > planned.width + sizeTolerance ||
                       actual->height > planned.height + sizeTolerance)) {
            note(
                window.appName +
                " enforces a larger minimum window size. Try fewer windows or a different layout.");
        }
    }

    AccessibilityClient& client_;
    const std::map<Identifier, WindowSnapshot>& handles_;
    MinimizeOwnership& ownership_;
    const BatchClock& clock_;
    std::set<Identifier> failed_;
    BatchResult result_;
};

}  // namespace

BatchResult runArrangementBatch(AccessibilityClient& client,
                                const std::map<Identifier, WindowSnapshot>& handles,
                                MinimizeOwnership& ownership, const ArrangementPlan& plan,
                                const BatchClock& clock) {
    return Batch(client, handles, ownership, clock).run(plan);
}

}  // namespace vormelo
