/*
 * Compares each window's project with the selected one and returns the steps as a list, without
 * changing the windows. Both functions restore only windows that carry the manager's own mark, so
 * one the user minimised stays down.
 */
#include "core/SwitchPlanner.h"

namespace vormelo {

std::vector<WindowAction> SwitchPlanner::actions(const std::vector<ManagedWindow>& windows,
                                                 const std::optional<Identifier>& target,
                                                 bool managesUnassigned) {
    std::vector<WindowAction> result;
    for (const auto& window : windows) {
        // Must precede the comparison: with no target, an unassigned window would otherwise count
        // as selected.
        if (!managesUnassigned && !window.projectID)
            continue;
        // Two empty optionals compare equal, which is how "Unassigned" selects the windows without
        // a project.
        if (window.projectID == target) {
            if (window.isMinimized && window.isMinimizedByManager) {
                result.push_back(WindowAction::restore(window.id));
            }
        } else if (!window.isMinimized && !window.isFullScreen) {
            result.push_back(WindowAction::minimize(window.id));
        }
    }
    return result;
}

std::vector<WindowAction> SwitchPlanner::restoreActions(const std::vector<ManagedWindow>& windows) {
    std::vector<WindowAction> result;
    for (const auto& window : windows) {
        if (window.isMinimized && window.isMinimizedByManager) {
            result.push_back(WindowAction::restore(window.id));
        }
    }
    return result;
}

}  // namespace vormelo
