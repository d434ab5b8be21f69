// Editing projects, assignments and rules, and focusing one window from the board.
#include "core/NumberGuard.h"
#include "core/UnicodeText.h"
#include "manager/WindowManager.h"

namespace vormelo {

// Carries out the user's edits to projects, assignments and application rules, and focuses a
// single window. Most edits check their input, change a copy of state_ or windows_, hand it to
// setState or setWindows, then persist and, where windows are affected, call arrangeNow. Windows
// that drop out of management are first brought back if this program hid them. Edits that reach a
// whole project or application also change the saved records not yet matched to a live window, so
// a later scan does not bring the old assignment back.
std::optional<Identifier> WindowManager::addProject(const std::string& name,
                                                    const std::string& symbol) {
    const auto trimmed = trimmedName(name);
    if (!isValidProjectName(trimmed) ||
        state_.projects.size() >= static_cast<std::size_t>(limits::maxProjects)) {
        setMessage(
            "Use a project name with 1\u201364 characters. Up to 12 projects are supported.");
        return std::nullopt;
    }
    auto state = state_;
    const auto id = Identifier::random();
    state.projects.push_back({id, trimmed, symbol, WindowLayout::mainAndStack, 0.6});
    setState(std::move(state));
    persist();
    return id;
}

void WindowManager::renameProject(Identifier id, const std::string& name) {
    const auto trimmed = trimmedName(name);
    if (isValidProjectName(trimmed) && hasProject(id)) {
        auto state = state_;
        for (auto& project : state.projects) {
            if (project.id == id)
                project.name = trimmed;
        }
        setState(std::move(state));
        persist();
        return;
    }
    setMessage("Use a project name with 1\u201364 characters.");
}

void WindowManager::deleteProject(Identifier id) {
    // One project has to remain, because the first one left may become the active project below
    // and front() needs a non-empty list.
    if (state_.projects.size() <= 1 || !hasProject(id))
        return;
    cancelProjectActivation();
    std::vector<Identifier> members;
    for (const auto& window : windows_) {
        if (window.projectID == id)
            members.push_back(window.id);
    }
    restore(members);

    // Copied only after restore(), which replaces windows_ itself: an earlier copy would write the
    // old minimised flags back.
    auto windows = windows_;
    for (auto& window : windows) {
        if (window.projectID == id)
            window.projectID.reset();
    }
    setWindows(std::move(windows));
    for (auto& saved : unresolvedSavedWindows_) {
        if (saved.projectID == id)
            saved.projectID.reset();
    }
    // A scan may still count a member as new and would then look for a project for it again; being
    // in this set keeps it unassigned.
    manuallyUnassigned_.insert(members.begin(), members.end());

    auto state = state_;
    std::erase_if(state.projects, [&](const Project& p) { return p.id == id; });
    std::erase_if(state.appRules, [&](const auto& rule) { return rule.second == id; });
    if (state.previousProjectID == id)
        state.previousProjectID.reset();
    // Runs after the erase, so front() is a project that still exists: deleting the active A from
    // A, B, C makes B active.
    if (state.activeProjectID == id)
        state.activeProjectID = state.projects.front().id;
    setState(std::move(state));
    persist();
    arrangeNow();
}

void WindowManager::assignWindow(Identifier windowID, std::optional<Identifier> project) {
    if (project && !hasProject(*project))
        return;
    if (findWindow(windowID) == nullptr)
        return;
    cancelProjectActivation();
    auto windows = windows_;
    for (auto& window : windows) {
        if (window.id != windowID)
            continue;
        window.projectID = project;
        // Where the user puts a window into a project is where it goes back to.
        originalFrames_[windowID] = window.frame;
    }
    setWindows(std::move(windows));
    if (project) {
        manuallyUnassigned_.erase(windowID);
    } else {
        manuallyUnassigned_.insert(windowID);
    }
    // restore() skips windows this program does not own, so one the user minimised stays
    // minimised.
    if (!project && !state_.managesUnassignedWindows)
        restore({windowID});
    persist();
    arrangeNow();
}

void WindowManager::assignApp(std::string bundleID, std::optional<Identifier> project) {
    if (project && !hasProject(*project))
        return;
    cancelProjectActivation();
    std::vector<Identifier> collected;
    auto windows = windows_;
    for (auto& window : windows) {
        if (window.bundleID == bundleID) {
            collected.push_back(window.id);
            window.projectID = project;
        }
    }
    setWindows(std::move(windows));
    for (auto& saved : unresolvedSavedWindows_) {
        if (saved.bundleID == bundleID)
            saved.projectID = project;
    }
    for (const auto& id : collected) {
        if (project) {
            manuallyUnassigned_.erase(id);
        } else {
            manuallyUnassigned_.insert(id);
        }
    }
    if (!project && !state_.managesUnassignedWindows)
        restore(collected);
    // This also saves the window changes made above, so it is needed even when the rule itself
    // stays the same.
    setAppRule(bundleID, project);
    arrangeNow();
}

void WindowManager::setAppRule(std::string bundleID, std::optional<Identifier> project) {
    if (project && !hasProject(*project))
        return;
    auto state = state_;
    if (project) {
        state.appRules.insert_or_assign(bundleID, *project);
    } else {
        state.appRules.erase(bundleID);
    }
    setState(std::move(state));
    persist();
}

bool WindowManager::focusWindow(Identifier windowID) {
    cancelProjectActivation();
    const ManagedWindow* window = findWindow(windowID);
    auto handle = handles_.find(windowID);
    if (window == nullptr || handle == handles_.end())
        return false;
    // Copied because the window list is replaced below, after which the pointer into it must not
    // be used.
    const auto snapshot = handle->second;
    const auto appName = window->appName;
    const auto project = window->projectID;

    auto error = AXError::success;
    // Waits for the queue, as the result is written into a local variable and decides whether to
    // go on.
    env_.queue.sync([&] { error = env_.client.setMinimized(snapshot.element, false); });
    if (error != AXError::success) {
        setMessage(appName + ": " + errorDescription(error));
        return false;
    }
    // The shared set and the window's flags change together: finishBatch derives the flag from the
    // set, and a scan rebuilds the set from the flags.
    ownership_->remove(windowID);
    auto windows = windows_;
    for (auto& w : windows) {
        if (w.id == windowID) {
            w.isMinimized = false;
            w.isMinimizedByManager = false;
        }
    }
    setWindows(std::move(windows));
    // Both sides may be empty: focusing an unassigned window while a project is active counts as
    // switching and selects no project, while with no active project it does not.
    const bool switching = project != state_.activeProjectID;
    if (switching)
        selectProject(project);
    primaryWindow_ = windowID;
    // A failure here is only reported: the window is already unminimised, so the state is still
    // saved and arranged and the result is true.
    const auto activation = env_.client.activate(snapshot);
    if (activation != AXError::success)
        setMessage(appName + ": " + errorDescription(activation));
    persist();
    // The arrangement restores the project's other windows, and most window managers activate
    // what they restore: once it is done, the bring-to-front step activates this window again
    // (it is the primary window).
    if (switching)
        activationRequested_ = true;
    arrangeNow();
    return true;
}

}  // namespace vormelo
