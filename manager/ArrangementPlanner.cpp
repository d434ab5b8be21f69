/*
 * Turns the saved state, the window list and the displays into one plan of hides, restores,
 * full-screen exits and frames. The hides and restores come from the switch planner, and without
 * an active project they are the whole plan. Otherwise the active project's windows are filtered
 * once into an ordered list; each display takes its own windows from it and pairs them with layout
 * slots by position. The order of that list therefore decides which window gets which slot and
 * which one stays visible under focus.
 */
#include "manager/ArrangementPlanner.h"

#include <algorithm>

#include "core/LayoutPlanner.h"
#include "core/SwitchPlanner.h"

namespace vormelo {

namespace {

// Gives null both when no project is active and when the active id names no project in the list;
// planArrangement then stops after the hides and restores.
const Project* activeProject(const PersistentState& state) {
    for (const auto& project : state.projects) {
        if (state.activeProjectID && project.id == *state.activeProjectID)
            return &project;
    }
    return nullptr;
}

std::string noRoomMessage(const ManagedWindow& window) {
    return window.appName + " needs more room for \u201C" + window.title +
           "\u201D. Try another layout or fewer windows.";
}

// Under focus only the first window of a display stays visible.
void keepOnlyFirstVisible(std::vector<WindowAction>& actions,
                          const std::vector<const ManagedWindow*>& displayWindows) {
    // Drops the planned restores first, then hides what is still on screen. With A first, B
    // minimised and C visible, B loses its restore and needs no action, while C gets a minimise.
    for (std::size_t i = 1; i < displayWindows.size(); ++i) {
        const auto& id = displayWindows[i]->id;
        std::erase_if(actions, [&](const WindowAction& action) {
            return action.kind == WindowAction::Kind::restore && action.windowID == id;
        });
    }
    for (std::size_t i = 1; i < displayWindows.size(); ++i) {
        if (!displayWindows[i]->isMinimized)
            actions.push_back(WindowAction::minimize(displayWindows[i]->id));
    }
}

}  // namespace

Rect fittedFrame(const Rect& original, const Rect& area) {
    // The size is clamped before the position, because the right and bottom limits depend on the
    // final size. In an area from x 0 to 1000, an original at x 900 and 400 wide becomes min(600,
    // 900) = 600, so it ends exactly at the edge.
    const double width = std::min(area.width, original.width);
    const double height = std::min(area.height, original.height);
    const double x = std::min(area.maxX() - width, std::max(original.minX(), area.minX()));
    const double y = std::min(area.maxY() - height, std::max(original.minY(), area.minY()));
    return {x, y, width, height};
}

ArrangementPlan planArrangement(const PersistentState& state,
                                const std::vector<ManagedWindow>& windows,
                                const std::vector<Display>& displays,
                                const std::map<Identifier, Rect>& originalFrames,
                                const std::optional<Identifier>& primaryWindow) {
    ArrangementPlan plan;
    plan.actions =
        SwitchPlanner::actions(windows, state.activeProjectID, state.managesUnassignedWindows);
    const Project* project = activeProject(state);
    if (project == nullptr)
        return plan;

    const bool freeform = project->layout == WindowLayout::freeform;
    std::vector<const ManagedWindow*> candidates;
    for (const auto& window : windows) {
        if (window.projectID != state.activeProjectID)
            continue;
        // A window that something other than the manager minimised takes no slot, so the remaining
        // windows share the whole area.
        if (window.isMinimized && !window.isMinimizedByManager)
            continue;
        // Skipping it here also keeps it out of the full-screen exits below, so freeform leaves
        // full-screen windows as they are.
        if (freeform && window.isFullScreen)
            continue;
        candidates.push_back(&window);
    }
    for (const auto* window : candidates) {
        if (window->isFullScreen)
            plan.fullScreenWindows.push_back(window->id);
    }
    if (primaryWindow) {
        auto it = std::find_if(candidates.begin(), candidates.end(),
                               [&](const ManagedWindow* w) { return w->id == *primaryWindow; });
        // Moves the primary window to the front and keeps the others in order: A, B, C, D with
        // primary C becomes C, A, B, D.
        if (it != candidates.end())
            std::rotate(candidates.begin(), it, it + 1);
    }

    for (const auto& display : displays) {
        const auto id = screenID(display);
        std::vector<const ManagedWindow*> displayWindows;
        for (const auto* window : candidates) {
            if (window->screenID == id)
                displayWindows.push_back(window);
        }
        const Rect area = accessibilityFrame(display.visibleFrame, displays);

        if (project->layout == WindowLayout::focus && displayWindows.size() >= 2)
            keepOnlyFirstVisible(plan.actions, displayWindows);

        if (freeform) {
            for (const auto* window : displayWindows) {
                // Under freeform a window without a recorded original frame gets no move and stays
                // where it is.
                auto original = originalFrames.find(window->id);
                if (original != originalFrames.end())
                    plan.moves.push_back({window->id, fittedFrame(original->second, area)});
            }
            continue;
        }
        const auto frames =
            LayoutPlanner::frames(project->layout, static_cast<long long>(displayWindows.size()),
                                  area, state.settings.gap, project->mainRatio);
        // Windows beyond the number of frames get no move, and the loop cannot read past either
        // list.
        const auto pairs = std::min(frames.size(), displayWindows.size());
        for (std::size_t i = 0; i < pairs; ++i) {
            const auto& window = *displayWindows[i];
            const auto& frame = frames[i];
            // A full-screen window passes even when it cannot be resized now, since this plan also
            // takes it out of full screen.
            if (!window.canResize && !window.isFullScreen)
                continue;
            // One unit of tolerance: a minimum width of 641 still fits a slot of 640, 642 does
            // not.
            if (window.minimumSize.width <= frame.width + 1 &&
                window.minimumSize.height <= frame.height + 1) {
                plan.moves.push_back({window.id, frame});
            } else {
                // The slot of a window that does not fit stays empty; later windows do not move up
                // into it.
                plan.message = noRoomMessage(window);
            }
        }
    }
    return plan;
}

}  // namespace vormelo
