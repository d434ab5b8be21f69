// Saving the state, and putting back the windows this program hid.
#include <set>

#include "manager/WindowManager.h"

namespace vormelo {

// Builds the state to save from the live windows, writes it to the store, and brings back windows
// the manager minimised. persist() refreshes state_ first, then writes it directly or, given a
// save queue, through the pendingSave_ slot that holds one waiting state. restore() changes the
// windows synchronously on env_.queue, copies the outcomes into windows_ and ends in persist();
// restoreAll() and recoverHiddenWindows() lead into it. finishSaving() makes its caller wait
// behind the writes already queued.
void WindowManager::persist() {
    auto state = state_;
    if (!didInitialScan_) {
        // Until a scan has been accepted, windows_ says nothing about the saved windows; saving it
        // would wipe their records.
        state.windows = unresolvedSavedWindows_;
    } else {
        state.windows.clear();
        for (const auto& window : windows_) {
            auto handle = handles_.find(window.id);
            if (handle == handles_.end())
                continue;
            std::optional<Rect> original;
            if (auto it = originalFrames_.find(window.id); it != originalFrames_.end())
                original = it->second;
            const auto& snapshot = handle->second;
            state.windows.push_back({window.id, window.bundleID, snapshot.title, snapshot.document,
                                     snapshot.pid, snapshot.launchDate, window.projectID,
                                     window.isMinimizedByManager, original});
        }
        // Saved windows not matched yet stay on record beside the live ones. accept() erases an
        // entry once its id is seen, so an id is not listed twice.
        state.windows.insert(state.windows.end(), unresolvedSavedWindows_.begin(),
                             unresolvedSavedWindows_.end());
    }
    setState(std::move(state));

    if (!savingEnabled_)
        return;
    if (lastPersisted_ && *lastPersisted_ == state_)
        return;
    if (env_.saveQueue == nullptr) {
        if (auto error = store_.save(state_)) {
            setMessage("Could not save settings: " + error->description);
            return;
        }
        // Set after the write succeeded, so a failed one is tried again by the next persist().
        lastPersisted_ = state_;
        return;
    }
    // Written in the background; the newest state is the one written last. The state counts as
    // saved once it is queued, so the same state is not queued twice; a failed write forgets it
    // again (unless a newer state is already on its way), so the next persist() tries again.
    lastPersisted_ = state_;
    {
        std::lock_guard guard(pendingSave_->lock);
        const bool writeQueued = pendingSave_->state.has_value();
        pendingSave_->state = state_;
        // The queued job takes whatever the slot holds when it runs: three calls before that give
        // one write, of the third state.
        if (writeQueued)
            return;
    }
    env_.saveQueue->async([store = store_, pending = pendingSave_, &mainThread = env_.mainThread,
                           alive = std::weak_ptr<bool>(alive_), this] {
        PersistentState newest;
        {
            std::lock_guard guard(pending->lock);
            newest = std::move(*pending->state);
            // Emptied under the same lock as the move. A slot left filled would look like a queued
            // write, and later states would not be queued.
            pending->state.reset();
        }
        // Outside the lock, so persist() does not wait for the store.
        auto error = store.save(newest);
        if (!error)
            return;
        mainThread.post([alive, newest, description = error->description, this] {
            if (auto live = alive.lock(); !live || !*live)
                return;
            if (lastPersisted_ && *lastPersisted_ == newest)
                lastPersisted_.reset();
            setMessage("Could not save settings: " + description);
        });
    });
}

void WindowManager::finishSaving() {
    if (env_.saveQueue != nullptr)
        env_.saveQueue->sync([] {});
}

void WindowManager::restore(const std::vector<Identifier>& ids) {
    struct Outcome {
        Identifier id;
        AXError error;
    };
    std::vector<Outcome> outcomes;
    const auto handles = handles_;
    env_.queue.sync([&] {
        std::vector<Identifier> owned;
        std::vector<WindowElement> elements;
        for (const auto& id : ids) {
            if (!ownership_->contains(id))
                continue;
            auto handle = handles.find(id);
            if (handle == handles.end())
                continue;
            owned.push_back(id);
            elements.push_back(handle->second.element);
        }
        // In one group: the window manager restores them together, not one after the other.
        std::vector<MinimizedChange> changes;
        for (std::size_t i = 0; i < owned.size(); ++i)
            changes.push_back({elements[i], false, owned[i]});
        auto results = env_.client.setMinimizedEach(changes);
        // A window of ours that is not minimised has a minimise of ours still on its way, or one
        // the window manager ignored: it is withdrawn. Once the window manager has handled it
        // and shows the window, the window is no longer ours; one it hid after all is restored
        // now; one it has not answered for stays ours (it may still hide it).
        std::vector<std::size_t> pending;
        std::vector<WindowElement> pendingElements;
        for (std::size_t i = 0; i < owned.size(); ++i) {
            if (results[i].error == AXError::success && results[i].before == false) {
                pending.push_back(i);
                pendingElements.push_back(elements[i]);
            }
        }
        const auto settled = pendingElements.empty()
                                 ? std::vector<bool>{}
                                 : env_.client.withdrawMinimizes(pendingElements);
        std::vector<std::size_t> unsettled;
        std::vector<MinimizedChange> again;
        for (std::size_t k = 0; k < pending.size(); ++k) {
            if (settled[k]) {
                ownership_->remove(owned[pending[k]]);
            } else {
                unsettled.push_back(pending[k]);
                again.push_back(changes[pending[k]]);
            }
        }
        if (!again.empty()) {
            const auto retried = env_.client.setMinimizedEach(again);
            for (std::size_t k = 0; k < unsettled.size(); ++k)
                results[unsettled[k]] = retried[k];
        }
        for (std::size_t i = 0; i < owned.size(); ++i) {
            if (results[i].error == AXError::success && results[i].before != false)
                ownership_->remove(owned[i]);
            outcomes.push_back({owned[i], results[i].error});
        }
    });

    auto windows = windows_;
    for (const auto& outcome : outcomes) {
        auto window = std::find_if(windows.begin(), windows.end(),
                                   [&](const ManagedWindow& w) { return w.id == outcome.id; });
        if (window == windows.end())
            continue;
        if (outcome.error != AXError::success) {
            setMessage(window->appName + ": " + errorDescription(outcome.error));
        } else {
            window->isMinimized = false;
            window->isMinimizedByManager = ownership_->contains(outcome.id);
        }
    }
    // A batch that ran before this restore may have brought windows back whose flags its own
    // completion, still posted, has not cleared yet; a quit saves before that completion runs.
    // What the shared ownership no longer holds is not hidden by this program.
    const std::set<Identifier> asked(ids.begin(), ids.end());
    for (auto& window : windows) {
        if (window.isMinimizedByManager && asked.contains(window.id) &&
            !ownership_->contains(window.id))
            window.isMinimizedByManager = false;
    }
    setWindows(std::move(windows));
    persist();
}

void WindowManager::restoreAll() {
    cancelProjectActivation();
    setPaused(true);
    // Otherwise the next accepted scan would arrange the windows again.
    pendingArrangement_ = false;
    std::vector<Identifier> all;
    for (const auto& window : windows_)
        all.push_back(window.id);
    restore(all);
    arrangementChanged();
}

void WindowManager::recoverHiddenWindows() {
    if (monitoring_) {
        restoreAll();
        return;
    }
    if (scanning_ || isBusy_)
        return;
    setPaused(true);
    startScan([this](const ScanResult& result) {
        // Must come before restoreAll(): it fills windows_, handles_ and ownership_, which
        // restore() reads.
        accept(result);
        if (result.authorized) {
            restoreAll();
        } else {
            setMessage(
                "Enable window access, then retry hidden-window recovery. Saved recovery "
                "information has been preserved.");
        }
    });
}

}  // namespace vormelo
