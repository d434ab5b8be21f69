// Project switching, the global shortcuts and bringing a window of the new project forward.
#include "access/GlobalShortcuts.h"
#include "manager/WindowManager.h"

namespace vormelo {

namespace {
// Changes the active project in state_ and then arranges the windows to match, at once or after
// onPrepareProjectSwitch reports back. While that answer is awaited, the old selection is kept in
// pendingSpaceTransition_, and finishProjectSwitch() either arranges or puts it back. A wish to
// focus a window waits in activationRequested_ until activateRequestedProject() can act on it
// through env_.queue. A new switch first cancels the pending one, and a shortcut switches without
// asking for focus.
const std::string fullScreenMessage =
    "Could not switch away from full screen. Try the gesture again, or switch to the desktop "
    "first.";
}  // namespace

void WindowManager::switchProject(std::optional<Identifier> target, bool activate) {
    if (target && !hasProject(*target))
        return;
    // Before the snapshot below: cancelling may put an older selection back, and it clears
    // activationRequested_.
    cancelProjectActivation();
    activationRequested_ = activate;
    const SpaceTransition transition{Identifier::random(), state_.activeProjectID,
                                     state_.previousProjectID, state_.managesUnassignedWindows};
    selectProject(target);
    primaryWindow_.reset();

    const bool somethingToShow =
        std::any_of(windows_.begin(), windows_.end(), [&](const ManagedWindow& w) {
            // Windows the user minimised do not count. A project whose one window is minimised by
            // the user skips the preparation and is arranged directly.
            return w.projectID == target && !w.isFullScreen &&
                   (!w.isMinimized || w.isMinimizedByManager);
        });
    if (activate && isTrusted_ && somethingToShow && !paused_ && onPrepareProjectSwitch) {
        // Stored before the call, so an answer given from within the callback already finds it.
        pendingSpaceTransition_ = transition;
        std::weak_ptr<bool> alive = alive_;
        onPrepareProjectSwitch([this, alive, token = transition.token](bool completed) {
            if (auto live = alive.lock(); live && *live)
                finishProjectSwitch(token, completed);
        });
        persist();
        return;
    }
    arrangeNow();
    // A switch that starts a batch of window writes is saved by the batch's completion, once
    // the windows are in place, instead of while they change.
    if (!isBusy_)
        persist();
}

void WindowManager::selectProject(const std::optional<Identifier>& target) {
    auto state = state_;
    // Recorded only on leaving an existing project for none: from A to none the previous project
    // becomes A, from A to B it stays as it was.
    if (!target && state.activeProjectID && state.hasProject(*state.activeProjectID))
        state.previousProjectID = state.activeProjectID;
    state.activeProjectID = target;
    state.managesUnassignedWindows = true;
    setState(std::move(state));
}

void WindowManager::finishProjectSwitch(const Identifier& token, bool completed) {
    // A late answer to a switch since cancelled or replaced carries another token and is ignored.
    if (!pendingSpaceTransition_ || pendingSpaceTransition_->token != token)
        return;
    const auto transition = *pendingSpaceTransition_;
    // Cleared before arranging, because activateRequestedProject() does nothing while a transition
    // is pending.
    pendingSpaceTransition_.reset();
    if (completed) {
        arrangeNow();
        return;
    }
    activationRequested_ = false;
    pendingArrangement_ = false;
    restoreSelection(transition);
    setMessage(fullScreenMessage);
    arrangementChanged();
}

void WindowManager::restoreSelection(const SpaceTransition& transition) {
    auto state = state_;
    state.activeProjectID = transition.project;
    state.previousProjectID = transition.previousProject;
    state.managesUnassignedWindows = transition.managesUnassigned;
    setState(std::move(state));
    persist();
}

void WindowManager::cancelProjectActivation() {
    if (pendingActivation_) {
        // The flag stops a job that already holds the operation; dropping the pointer stops one
        // that has yet to lock it.
        pendingActivation_->cancelled = true;
        pendingActivation_.reset();
    }
    activationRequested_ = false;
    if (pendingSpaceTransition_) {
        const auto transition = *pendingSpaceTransition_;
        // Cleared before the callback, so an answer arriving from there finds nothing to finish.
        pendingSpaceTransition_.reset();
        restoreSelection(transition);
        if (onCancelProjectSwitch)
            onCancelProjectSwitch();
    }
}

void WindowManager::activateRequestedProject() {
    // The request survives this return, so a later accepted scan can still carry it out. Past this
    // point it is used up, even if no window qualifies.
    if (!activationRequested_ || pendingSpaceTransition_ || isBusy_ || scanning_ ||
        pendingArrangement_) {
        return;
    }
    activationRequested_ = false;
    if (!isTrusted_)
        return;

    const Project* active = findActiveProject();
    const bool fullScreenCounts = active == nullptr || active->layout == WindowLayout::freeform;
    std::vector<const ManagedWindow*> visible;
    for (const auto& window : windows_) {
        if (window.projectID == state_.activeProjectID && !window.isMinimized &&
            (!window.isFullScreen || fullScreenCounts)) {
            visible.push_back(&window);
        }
    }
    // The primary window wins, then the first one not full screen, then the first of all. With
    // full-screen A before ordinary B and no primary window, B is chosen.
    const ManagedWindow* target = nullptr;
    for (const auto* window : visible) {
        if (primaryWindow_ && window->id == *primaryWindow_)
            target = window;
    }
    for (const auto* window : visible) {
        if (target == nullptr && !window->isFullScreen)
            target = window;
    }
    if (target == nullptr && !visible.empty())
        target = visible.front();
    if (target == nullptr)
        return;
    auto handle = handles_.find(target->id);
    if (handle == handles_.end())
        return;

    auto operation = std::make_shared<Activation>();
    pendingActivation_ = operation;
    // The job holds a weak pointer, leaving pendingActivation_ as the lasting owner: resetting it
    // ends the operation.
    std::weak_ptr<Activation> weakOperation = operation;
    env_.queue.async([&client = env_.client, &mainThread = env_.mainThread,
                      alive = std::weak_ptr<bool>(alive_), weakOperation, snapshot = handle->second,
                      appName = target->appName, this] {
        auto op = weakOperation.lock();
        if (!op || op->cancelled)
            return;
        // Stays the result if the window is not known to be unminimised, so that case is reported
        // as a failure too.
        auto result = AXError::cannotComplete;
        const auto minimized = client.minimizedState(snapshot.element);
        if (minimized == false && !op->cancelled)
            result = client.activate(snapshot);
        mainThread.post([alive, weakOperation, result, appName, this] {
            auto token = alive.lock();
            if (!token || !*token)
                return;
            auto current = weakOperation.lock();
            // A newer activation has taken over; its state and messages are left alone.
            if (!current || pendingActivation_ != current)
                return;
            pendingActivation_.reset();
            if (!current->cancelled && result != AXError::success)
                setMessage(appName + ": " + errorDescription(result));
        });
    });
}

void WindowManager::registerShortcuts() {
    if (env_.shortcuts == nullptr)
        return;
    connect(env_.shortcuts, &GlobalShortcuts::shortcutPressed, this, [this](int identifier) {
        // shortcutPressed() reads state_ and switches projects, which belongs on the main thread.
        onMainThread([this, identifier] { shortcutPressed(identifier); });
    });
    for (const auto& registration : env_.shortcuts->registerShortcuts()) {
        if (!registration.registered) {
            setMessage("Control\u2013Alt\u2013" + std::to_string(registration.identifier) +
                       " is already used by another app. Project buttons still work.");
        }
    }
}

void WindowManager::shortcutPressed(int identifier) {
    // Identifiers count from 1: with three projects, 1 selects projects[0], while 0 and 4 do
    // nothing.
    if (identifier >= 1 && identifier <= static_cast<int>(state_.projects.size()))
        switchProject(state_.projects[static_cast<std::size_t>(identifier - 1)].id, false);
}

}  // namespace vormelo
