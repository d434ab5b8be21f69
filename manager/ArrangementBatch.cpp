#include "manager/ArrangementBatch.h"

#include <algorithm>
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
        // Consecutive actions of one kind go to window access as one group, which keeps the
        // plan's order; a window named twice starts a new group, so it sees its first action's
        // effect as it would one action at a time.
        std::vector<Target> group;
        auto kind = WindowAction::Kind::minimize;
        const auto flush = [&] {
            if (kind == WindowAction::Kind::restore) {
                restore(group);
            } else {
                minimize(group);
            }
            group.clear();
        };
        for (const auto& action : plan.actions) {
            const auto* handle = find(action.windowID);
            if (handle == nullptr || failed_.count(action.windowID) > 0)
                continue;
            const bool repeated = std::any_of(group.begin(), group.end(), [&](const Target& t) {
                return t.id == action.windowID;
            });
            if (!group.empty() && (action.kind != kind || repeated))
                flush();
            kind = action.kind;
            group.push_back({action.windowID, handle, {}});
        }
        if (!group.empty())
            flush();
        std::vector<Target> moves;
        for (const auto& move : plan.moves) {
            const auto* handle = find(move.id);
            if (handle == nullptr || failed_.count(move.id) > 0)
                continue;
            moves.push_back({move.id, handle, move.frame});
        }
        if (!moves.empty())
            place(moves);
        return std::move(result_);
    }

private:
    struct Target {
        Identifier id;
        const WindowSnapshot* window = nullptr;
        Rect frame;  // the planned frame of a move
    };

    static std::vector<WindowElement> elementsOf(const std::vector<Target>& targets) {
        std::vector<WindowElement> elements;
        elements.reserve(targets.size());
        for (const auto& target : targets)
            elements.push_back(target.window->element);
        return elements;
    }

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

    // Only windows this program minimised are restored. A restore that succeeded is waited for
    // (600 ms from the write at most) until the window no longer reads as minimised.
    void restore(const std::vector<Target>& group) {
        std::vector<Target> owned;
        for (const auto& target : group) {
            if (ownership_.contains(target.id))
                owned.push_back(target);
        }
        if (owned.empty())
            return;
        auto errors = client_.setMinimizedGroup(elementsOf(owned), false);
        const auto written = clock_.now();
        std::vector<WindowElement> restored;
        for (std::size_t i = 0; i < owned.size(); ++i) {
            if (errors[i] == AXError::success)
                restored.push_back(owned[i].window->element);
        }
        if (!restored.empty()) {
            const auto noneMinimized = [&] {
                const auto states = client_.windowStates(restored);
                return std::none_of(states.begin(), states.end(),
                                    [](const WindowState& s) { return s.minimized == true; });
            };
            waitUntil(written, restoreLimit, noneMinimized);
            const auto states = client_.windowStates(restored);
            std::size_t next = 0;
            for (std::size_t i = 0; i < owned.size(); ++i) {
                if (errors[i] != AXError::success)
                    continue;
                if (states[next++].minimized == true)
                    errors[i] = AXError::cannotComplete;
            }
        }
        for (std::size_t i = 0; i < owned.size(); ++i) {
            if (errors[i] == AXError::success)
                ownership_.remove(owned[i].id);
            record(owned[i].id, false, errors[i], *owned[i].window);
        }
    }

    // The window's minimised state from `state`; nothing (and the no-response line) when it
    // could not be read.
    std::optional<bool> minimizedOf(const WindowState& state, const WindowSnapshot& window) {
        if (!state.minimized)
            note(window.appName + ": The application did not respond.");
        return state.minimized;
    }

    // Windows already minimised are left alone; the others are minimised and become ours.
    void minimize(const std::vector<Target>& group) {
        const auto states = client_.windowStates(elementsOf(group));
        std::vector<Target> visible;
        for (std::size_t i = 0; i < group.size(); ++i) {
            const auto minimized = minimizedOf(states[i], *group[i].window);
            if (minimized == false)
                visible.push_back(group[i]);
        }
        if (visible.empty())
            return;
        const auto errors = client_.setMinimizedGroup(elementsOf(visible), true);
        for (std::size_t i = 0; i < visible.size(); ++i) {
            if (errors[i] == AXError::success)
                ownership_.insert(visible[i].id);
            record(visible[i].id, true, errors[i], *visible[i].window);
        }
    }

    void record(const Identifier& id, bool minimize, AXError error, const WindowSnapshot& window) {
        result_.outcomes.push_back({id, minimize, error});
        if (error != AXError::success)
            note(window.appName + ": " + errorDescription(error));
    }

    // Sets the planned frames of the windows that are neither in full screen nor minimised, then
    // reads the frames back to find windows that kept a larger minimum size.
    void place(const std::vector<Target>& moves) {
        const auto states = client_.windowStates(elementsOf(moves));
        std::vector<Target> placeable;
        for (std::size_t i = 0; i < moves.size(); ++i) {
            const auto& window = *moves[i].window;
            if (states[i].fullScreen == true) {
                note(window.appName + " is still in full screen; its window was not moved.");
                continue;
            }
            const auto minimized = minimizedOf(states[i], window);
            if (minimized == false)
                placeable.push_back(moves[i]);  // minimised windows are not moved
        }
        if (placeable.empty())
            return;
        std::vector<FramePlacement> placements;
        for (const auto& target : placeable)
            placements.push_back({target.window->element, target.frame});
        const auto errors = client_.moveGroup(placements);
        std::vector<Target> placed;
        for (std::size_t i = 0; i < placeable.size(); ++i) {
            if (errors[i] == AXError::success) {
                placed.push_back(placeable[i]);
            } else {
                note(placeable[i].window->appName + ": " + errorDescription(errors[i]));
            }
        }
        const auto actual = client_.frames(elementsOf(placed));
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const auto& planned = placed[i].frame;
            if (actual[i] && (actual[i]->width > planned.width + sizeTolerance ||
                              actual[i]->height > planned.height + sizeTolerance)) {
                note(placed[i].window->appName +
                     " enforces a larger minimum window size. Try fewer windows or a different "
                     "layout.");
            }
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
