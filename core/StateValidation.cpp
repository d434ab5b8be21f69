/*
 * Checks a whole state against the model's limits and returns a repaired copy. The breaches that
 * end the call with an error (version, project count, duplicate project ids, bad names) are tested
 * first. The project ids gathered on the way then decide which references elsewhere still point to
 * a project and which are replaced, cleared or dropped.
 */
#include <set>

#include "core/NumberGuard.h"
#include "core/StateStore.h"
#include "core/UnicodeText.h"

namespace vormelo {

Result<PersistentState, StateError> StateStore::validated(PersistentState state) {
    if (state.version != 1)
        return Failure{StateError{"unsupported version"}};
    if (state.projects.empty() || state.projects.size() > limits::maxProjects) {
        return Failure{StateError{"expected 1\u201312 projects"}};
    }
    std::set<Identifier> projectIDs;
    for (const auto& project : state.projects) {
        if (!projectIDs.insert(project.id).second) {
            return Failure{StateError{"duplicate project identifiers"}};
        }
    }
    for (auto& project : state.projects) {
        auto name = trimmedName(project.name);
        if (!isValidProjectName(name)) {
            return Failure{StateError{"project name must have 1\u201364 characters"}};
        }
        project.name = std::move(name);
        project.mainRatio = guardedMainRatio(project.mainRatio);
    }

    // An absent id counts as unknown too, so callers test for presence first to tell "none" from a
    // dangling reference.
    auto known = [&](const std::optional<Identifier>& id) {
        return id && projectIDs.count(*id) > 0;
    };
    // front() exists because an empty project list was refused above.
    if (state.activeProjectID && !known(state.activeProjectID)) {
        state.activeProjectID = state.projects.front().id;
    }
    if (state.previousProjectID && !known(state.previousProjectID)) {
        state.previousProjectID.reset();
    }
    // Without an active project the unassigned windows are the selection, and SwitchPlanner would
    // skip them if this stayed off.
    if (!state.activeProjectID)
        state.managesUnassignedWindows = true;

    state.settings.gap = guardedGap(state.settings.gap);
    state.settings.projectSwipeThreshold =
        guardedSwipeThreshold(state.settings.projectSwipeThreshold);

    std::erase_if(state.appRules, [&](const auto& rule) {
        return rule.first.empty() || projectIDs.count(rule.second) == 0;
    });

    // The first record with an id stays; later duplicates go.
    std::set<Identifier> seenWindows;
    std::erase_if(state.windows,
                  [&](const SavedWindow& w) { return !seenWindows.insert(w.id).second; });
    for (auto& window : state.windows) {
        if (window.projectID && !known(window.projectID))
            window.projectID.reset();
    }
    return state;
}

}  // namespace vormelo
