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

// Ends the waits of window access when the batch is over, whatever happens in between.
class WaitBudgetScope {
public:
    WaitBudgetScope(AccessibilityClient& client, std::chrono::milliseconds budget)
        : client_(client) {
        client_.limitWaits(budget);
    }
    ~WaitBudgetScope() { client_.limitWaits(std::nullopt); }
    WaitBudgetScope(const WaitBudgetScope&) = delete;
    WaitBudgetScope& operator=(const WaitBudgetScope&) = delete;

private:
    AccessibilityClient& client_;
};

class Batch {
public:
    Batch(AccessibilityClient& client, const std::map<Identifier, WindowSnapshot>& handles,
          MinimizeOwnership& ownership, const BatchClock& clock)
        : client_(client), handles_(handles), ownership_(ownership), clock_(clock) {}

    BatchResult run(const ArrangementPlan& plan) {
        budgetEnd_ = clock_.now() + batchWaitBudget;
        const WaitBudgetScope budget(client_, batchWaitBudget);
        for (const auto& id : plan.fullScreenWindows) {
            if (const auto* handle = find(id))
                leaveFullScreen(id, *handle);
        }
        // Consecutive minimises and restores go to window access as one group, in the plan's
        // order, so the window manager works on all of them at once; a window named twice
        // starts a new group, so it sees its first action's effect as it would one action at a
        // time.
        std::vector<Change> group;
        std::set<Identifier> grouped;
        for (const auto& action : plan.actions) {
            const auto* handle = find(action.windowID);
            if (handle == nullptr || failed_.count(action.windowID) > 0)
                continue;
            if (!grouped.insert(action.windowID).second) {
                change(group);
                group.clear();
                grouped = {action.windowID};
            }
            group.push_back(
                {{action.windowID, handle, {}}, action.kind == WindowAction::Kind::minimize});
        }
        if (!group.empty())
            change(group);
        std::vector<Target> moves;
        for (const auto& move : plan.moves) {
            const auto* handle = find(move.id);
            if (handle == nullptr || failed_.count(move.id) > 0)
                continue;
            moves.push_back({move.id, handle, move.frame});
        }
        if (!moves.empty())
            place(moves);
        if (client_.waitsInterrupted())
            cancelUnconfirmedMinimizes();
        return std::move(result_);
    }

private:
    struct Target {
        Identifier id;
        const WindowSnapshot* window = nullptr;
        Rect frame;  // the planned frame of a move
    };
    struct Change {
        Target target;
        bool minimize = false;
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

    // Polls `done` every 10 ms until it holds or `limit` has passed since `start`; stops early
    // when the batch's budget is spent or the waits were interrupted.
    template <typename Condition>
    void waitUntil(std::chrono::steady_clock::time_point start, std::chrono::milliseconds limit,
                   Condition done) {
        while (clock_.now() - start < limit && clock_.now() < budgetEnd_ &&
               !client_.waitsInterrupted()) {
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

    // The no-response line when the minimised state of `window` could not be read.
    std::optional<bool> minimizedOf(const WindowState& state, const WindowSnapshot& window) {
        if (!state.minimized)
            note(window.appName + ": The application did not respond.");
        return state.minimized;
    }

    // Minimises and restores a group of windows, each named once, with one group write:
    // - a window is ours before its minimise request leaves: it is in `ownership` and carries
    //   our mark on the window itself, so neither a window manager that carries the request out
    //   late nor this program dying right after sending it can lose the window;
    // - the group write reads each window just before it writes: a window that cannot be read
    //   gets the no-response line, one already minimised is left alone (and is not ours unless it
    //   already was), one whose request went out stays ours even when the window manager did not
    //   confirm it in time: it is recorded as ours and not yet minimised;
    // - only windows this program minimised are restored. A restore that succeeded is waited for
    //   (600 ms from the write at most) until the window no longer reads as minimised. A window of
    //   ours that is not minimised stays ours: a late minimise may still reach it, and then the
    //   next arrangement brings it back.
    void change(const std::vector<Change>& group) {
        std::vector<Change> writes;
        std::set<Identifier> ownedBefore;
        for (const auto& change : group) {
            if (ownership_.contains(change.target.id)) {
                ownedBefore.insert(change.target.id);
            } else if (!change.minimize) {
                continue;
            }
            writes.push_back(change);
        }
        if (writes.empty())
            return;
        std::vector<MinimizedChange> requests;
        for (const auto& write : writes) {
            if (write.minimize)
                ownership_.insert(write.target.id);
            requests.push_back({write.target.window->element, write.minimize, write.target.id});
        }
        const auto results = client_.setMinimizedEach(requests);
        const auto written = clock_.now();
        std::vector<Change> attempted;
        std::vector<AXError> errors;
        std::vector<bool> unconfirmed;
        for (std::size_t i = 0; i < writes.size(); ++i) {
            const auto& id = writes[i].target.id;
            const bool ownedAlready = ownedBefore.count(id) > 0;
            if (writes[i].minimize) {
                if (!results[i].before || *results[i].before) {
                    if (!ownedAlready)
                        ownership_.remove(id);
                    if (!results[i].before)
                        note(writes[i].target.window->appName +
                             ": The application did not respond.");
                    continue;  // unreadable, or already minimised
                }
                if (results[i].requested && results[i].error == AXError::cannotComplete) {
                    attempted.push_back(writes[i]);
                    errors.push_back(AXError::success);
                    unconfirmed.push_back(true);
                    continue;  // the window manager has it; it may do it late
                }
                if (results[i].error != AXError::success && !ownedAlready)
                    ownership_.remove(id);
            } else if (results[i].before == false) {
                continue;  // not minimised (yet): still ours, nothing to bring back now
            }
            attempted.push_back(writes[i]);
            errors.push_back(results[i].error);
            unconfirmed.push_back(false);
        }
        confirmRestores(attempted, errors, written);
        for (std::size_t i = 0; i < attempted.size(); ++i) {
            const auto& id = attempted[i].target.id;
            if (errors[i] == AXError::success && !attempted[i].minimize)
                ownership_.remove(id);
            record(id, attempted[i].minimize, errors[i], *attempted[i].target.window,
                   !unconfirmed[i]);
        }
    }

    // Waits until the restored windows no longer read as minimised (at most 600 ms from the
    // write); one that still does gets kAXErrorCannotComplete.
    void confirmRestores(const std::vector<Change>& writes, std::vector<AXError>& errors,
                         std::chrono::steady_clock::time_point written) {
        std::vector<std::size_t> restored;
        for (std::size_t i = 0; i < writes.size(); ++i) {
            if (!writes[i].minimize && errors[i] == AXError::success)
                restored.push_back(i);
        }
        if (restored.empty())
            return;
        std::vector<WindowElement> elements;
        for (const auto i : restored)
            elements.push_back(writes[i].target.window->element);
        const auto anyMinimized = [](const std::vector<WindowState>& states) {
            return std::any_of(states.begin(), states.end(),
                               [](const WindowState& s) { return s.minimized == true; });
        };
        auto states = client_.windowStates(elements);
        if (anyMinimized(states)) {
            waitUntil(written, restoreLimit,
                      [&] { return !anyMinimized(client_.windowStates(elements)); });
            states = client_.windowStates(elements);
        }
        for (std::size_t k = 0; k < restored.size(); ++k) {
            if (states[k].minimized == true)
                errors[restored[k]] = AXError::cannotComplete;
        }
    }

    // Quitting stopped the waits: a minimise asked for and not yet seen done may still be
    // carried out after this program has gone, and quitting leaves no window hidden.
    void cancelUnconfirmedMinimizes() {
        std::vector<WindowElement> elements;
        for (const auto& outcome : result_.outcomes) {
            if (outcome.minimize && !outcome.confirmed)
                elements.push_back(handles_.at(outcome.id).element);
        }
        if (!elements.empty())
            client_.cancelMinimizes(elements);
    }

    void record(const Identifier& id, bool minimize, AXError error, const WindowSnapshot& window,
                bool confirmed = true) {
        result_.outcomes.push_back({id, minimize, error, confirmed});
        if (minimize && error == AXError::attributeUnsupported)
            result_.unminimizableApplications.insert(window.appName);
        else if (error != AXError::success)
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
            } else if (errors[i] == AXError::attributeUnsupported) {
                result_.placementRefused = true;
            } else {
                note(placeable[i].window->appName + ": " + errorDescription(errors[i]));
            }
        }
        result_.anyPlaced = result_.anyPlaced || !placed.empty();
        const auto actual = client_.frames(elementsOf(placed));
        // Only a window at its place and larger than planned may have kept a minimum size of
        // its own; one elsewhere was placed by the window manager (a tiling one).
        std::vector<Target> larger;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const auto& planned = placed[i].frame;
            const bool atPlace = actual[i] && std::abs(actual[i]->x - planned.x) <= sizeTolerance &&
                                 std::abs(actual[i]->y - planned.y) <= sizeTolerance;
            if (atPlace && (actual[i]->width > planned.width + sizeTolerance ||
                            actual[i]->height > planned.height + sizeTolerance))
                larger.push_back(placed[i]);
        }
        if (larger.empty())
            return;
        // The application is named only when the minimum it asks for now is larger than its
        // tile (or cannot be read): a tiler lays out its first window at the planned corner by
        // chance, larger, for a window that asks for no such size.
        const auto minimums = client_.minimumSizes(elementsOf(larger));
        for (std::size_t i = 0; i < larger.size(); ++i) {
            const auto& planned = larger[i].frame;
            if (!minimums[i] || minimums[i]->width > planned.width + sizeTolerance ||
                minimums[i]->height > planned.height + sizeTolerance) {
                note(larger[i].window->appName +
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
    std::chrono::steady_clock::time_point budgetEnd_;
};

}  // namespace

BatchResult runArrangementBatch(AccessibilityClient& client,
                                const std::map<Identifier, WindowSnapshot>& handles,
                                MinimizeOwnership& ownership, const ArrangementPlan& plan,
                                const BatchClock& clock) {
    return Batch(client, handles, ownership, clock).run(plan);
}

}  // namespace vormelo
