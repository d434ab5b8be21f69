// Scanning and reconciliation: which live window is which, which project it belongs to, and
// what is kept for applications that did not answer.
#include <algorithm>
#include <set>
#include <string>

#include "core/WindowAssignment.h"
#include "manager/WindowManager.h"

namespace vormelo {

namespace {

bool contains(const std::vector<WindowElement>& elements, WindowElement element) {
    return std::find(elements.begin(), elements.end(), element) != elements.end();
}

double intersectionArea(const Rect& a, const Rect& b) {
    const double width = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double height = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return width > 0 && height > 0 ? width * height : 0;
}

const std::string notRespondingMessage =
    "An application is not responding to window access. Its assignments and hidden-window "
    "recovery have been kept. Try Refresh when it responds.";

// Every program named: the user looks for each one that is missing from the board.
std::string unminimizableMessage(const std::set<std::string>& applications) {
    std::string names;
    for (const auto& name : applications)
        names += (names.empty() ? "" : ", ") + name;
    return "The window manager cannot minimise windows of " + names +
           ", so Vormelo cannot hide them and leaves them out.";
}

}  // namespace

// Say why windows are missing when the window manager will not minimise them (some never
// minimise anything): nothing else would. Said again only when another program joins them, as
// the window manager shows one refusal after the other (the first batch tries only the windows
// it hides), not on every scan.
std::optional<std::string> WindowManager::unminimizableNews(
    const std::set<std::string>& applications) {
    const auto before = toldUnminimizable_.size();
    toldUnminimizable_.insert(applications.begin(), applications.end());
    if (toldUnminimizable_.size() == before)
        return std::nullopt;
    return unminimizableMessage(toldUnminimizable_);
}

void WindowManager::refreshWindows() {
    if (!monitoring_)
        return;
    // While trusted, the scan checks the trust itself (an unauthorized result withdraws it):
    // one check per refresh instead of a second one here on the main thread.
    if (!isTrusted_ && env_.client.isTrusted()) {
        setTrusted(true);
        arrangementChanged();
    }
    if (!isTrusted_ || scanning_ || isBusy_)
        return;
    startScan([this](const ScanResult& result) { accept(result); });
}

void WindowManager::startScan(std::function<void(const ScanResult&)> then) {
    scanning_ = true;
    // The job holds only what outlives the manager; the report runs only while it exists.
    env_.queue.async([&client = env_.client, &mainThread = env_.mainThread,
                      alive = std::weak_ptr<bool>(alive_), known = knownSnapshots_,
                      then = std::move(then)]() mutable {
        auto result = client.scan(*known);
        mainThread.post([alive, then = std::move(then), result = std::move(result)] {
            if (auto token = alive.lock(); token && *token)
                then(result);
        });
    });
}

std::optional<Identifier> WindowManager::windowID(WindowElement element) const {
    for (const auto& [id, snapshot] : handles_) {
        if (snapshot.element == element)
            return id;
    }
    return std::nullopt;
}

std::optional<WindowElement> WindowManager::windowElement(const Identifier& id) const {
    const auto it = handles_.find(id);
    if (it == handles_.end())
        return std::nullopt;
    return it->second.element;
}

std::optional<Rect> WindowManager::windowFrame(const Identifier& id) const {
    auto it = handles_.find(id);
    if (it == handles_.end())
        return std::nullopt;
    return env_.client.frame(it->second.element);
}

ApplicationWindowIcon WindowManager::applicationWindowIcon(const std::string& bundleID,
                                                           int size) const {
    // The windows of one application nearly always publish the same icon, or none: a few reads
    // decide it, however many windows the application has.
    constexpr int mostReads = 3;
    ApplicationWindowIcon result;
    int reads = 0;
    for (const auto& window : windows_) {
        const auto handle = handles_.find(window.id);
        if (window.bundleID != bundleID || handle == handles_.end())
            continue;
        result.windowTracked = true;
        result.icon = env_.client.windowIcon(handle->second.element, size);
        if (result.icon || ++reads == mostReads)
            break;
    }
    return result;
}

void WindowManager::accept(const ScanResult& result) {
    if (!result.authorized) {
        scanning_ = false;
        setTrusted(false);
        arrangementChanged();
        return;
    }
    const auto displays = currentDisplays();
    // An idle desktop scans the same every time: the fixed point is not reconciled again.
    const bool unchanged = lastAccepted_ && unchangedSince(*lastAccepted_, displays);
    if (unchanged && lastAccepted_->fixedPoint && lastAccepted_->result == result) {
        scanning_ = false;
        return;
    }
    const auto previous = windows_;
    std::set<Identifier> seen;
    std::map<Identifier, WindowSnapshot> newHandles;
    bool arrangementFlag = false;

    // 1. The windows found, reconciled in scan order.
    const auto lookups = scanLookups(result, previous);
    std::vector<ManagedWindow> windows;
    for (const auto& snapshot : result.windows) {
        windows.push_back(
            reconcile(snapshot, lookups, displays, seen, newHandles, arrangementFlag));
    }

    // 2. Windows not seen: dropped, kept (no answer), or remembered (not read).
    for (const auto& window : previous) {
        auto old = handles_.find(window.id);
        if (old == handles_.end() || seen.count(window.id) > 0)
            continue;
        const auto& handle = old->second;
        if (contains(result.invalidElements, handle.element))
            continue;
        if (result.failedPIDs.count(handle.pid) > 0) {
            windows.push_back(window);
            newHandles.emplace(window.id, handle);
            seen.insert(window.id);
            continue;
        }
        const bool remembered =
            std::any_of(unresolvedSavedWindows_.begin(), unresolvedSavedWindows_.end(),
                        [&](const SavedWindow& s) { return s.id == window.id; });
        if (result.successfulPIDs.count(handle.pid) == 0 && handle.pid > 0 &&
            env_.processExists(handle.pid) && !remembered) {
            std::optional<Rect> original;
            if (auto it = originalFrames_.find(window.id); it != originalFrames_.end())
                original = it->second;
            unresolvedSavedWindows_.push_back(
                {window.id, window.bundleID, handle.title, handle.document, handle.pid,
                 handle.launchDate, window.projectID, window.isMinimizedByManager, original});
        }
    }
    setWindows(std::move(windows));

    // 3. Tell the user when an application holding a hidden window does not answer.
    if (!message_) {
        for (const auto& window : previous) {
            if (!window.isMinimizedByManager)
                continue;
            auto handle = handles_.find(window.id);
            if (handle != handles_.end() && result.failedPIDs.count(handle->second.pid) > 0) {
                setMessage(notRespondingMessage);
                break;
            }
        }
    }

    // News of programs left out replaces the message line: it is given only when their number
    // grows.
    if (auto news = unminimizableNews(result.unminimizableApplications))
        setMessage(std::move(*news));

    // 4. Forget saved windows that are resolved or can no longer be resolved.
    std::set<Identifier> invalidIDs;
    for (const auto& [id, handle] : handles_) {
        if (contains(result.invalidElements, handle.element))
            invalidIDs.insert(id);
    }
    std::set<std::int32_t> scanned;
    for (const auto& snapshot : result.windows)
        scanned.insert(snapshot.pid);
    std::set<std::int32_t> accessible;
    for (auto pid : applicationsWithWindowAccess_) {
        if (result.successfulPIDs.count(pid) > 0)
            accessible.insert(pid);
    }
    for (auto pid : scanned) {
        if (result.successfulPIDs.count(pid) > 0)
            accessible.insert(pid);
    }
    std::erase_if(unresolvedSavedWindows_, [&](const SavedWindow& saved) {
        if (seen.count(saved.id) > 0 || invalidIDs.count(saved.id) > 0)
            return true;
        if (accessible.count(saved.processID) > 0)
            return true;
        if (saved.processID < 1 || !env_.processExists(saved.processID))
            return true;
        return std::any_of(
            result.windows.begin(), result.windows.end(), [&](const WindowSnapshot& s) {
                return s.pid == saved.processID && s.launchDate && s.launchDate != saved.launchDate;
            });
    });

    // 5-12. Bookkeeping.
    applicationsWithWindowAccess_.insert(scanned.begin(), scanned.end());
    if (newHandles != handles_) {
        handles_ = std::move(newHandles);
        auto known = std::make_shared<std::vector<WindowSnapshot>>();
        known->reserve(handles_.size());
        for (const auto& [id, snapshot] : handles_)
            known->push_back(snapshot);
        knownSnapshots_ = std::move(known);
    }
    std::erase_if(manuallyUnassigned_, [&](const Identifier& id) { return !seen.count(id); });
    std::erase_if(createdWindows_, [&](const auto& created) {
        const auto element = created.first;
        return contains(result.invalidElements, element) ||
               std::any_of(result.windows.begin(), result.windows.end(),
                           [&](const WindowSnapshot& s) { return s.element == element; });
    });
    for (auto pid : scanned)
        newApplications_.erase(pid);
    std::erase_if(originalFrames_, [&](const auto& entry) { return !seen.count(entry.first); });
    std::set<Identifier> hidden;
    for (const auto& window : windows_) {
        if (window.isMinimizedByManager)
            hidden.insert(window.id);
    }
    ownership_->replace(std::move(hidden));
    std::vector<WindowElement> staleMarks;
    for (const auto& window : windows_) {
        auto handle = handles_.find(window.id);
        if (!window.isMinimizedByManager && handle != handles_.end() && handle->second.hiddenMark)
            staleMarks.push_back(handle->second.element);
    }
    const bool marksCleared = !staleMarks.empty();
    clearHiddenMarks(std::move(staleMarks));
    didInitialScan_ = true;
    scanning_ = false;

    persist();
    arrangementChanged();
    // Displays added, removed or resized: the windows are placed again. Qt may learn of a change
    // after the display event reached the manager, and the panels may move after it, so any
    // scan that sees other displays than the last one asks for it.
    if (lastAccepted_ && lastAccepted_->displays != displays) {
        env_.client.displaysChanged();
        pendingArrangement_ = true;
    }
    auto accepted = acceptedScan(result, displays);
    accepted.fixedPoint = unchanged && !arrangementFlag && !marksCleared &&
                          lastAccepted_->result == result &&
                          unchangedSince(*lastAccepted_, displays);
    lastAccepted_ = std::move(accepted);
    if (pendingArrangement_ || arrangementFlag) {
        arrangeNow();
    } else {
        activateRequestedProject();
    }
}

WindowManager::AcceptedScan WindowManager::acceptedScan(const ScanResult& result,
                                                        std::vector<Display> displays) const {
    return {result,
            std::move(displays),
            state_,
            windows_,
            handles_,
            message_,
            originalFrames_,
            manuallyUnassigned_,
            toldUnminimizable_,
            false};
}

bool WindowManager::unchangedSince(const AcceptedScan& accepted,
                                   const std::vector<Display>& displays) const {
    return accepted.displays == displays && accepted.state == state_ &&
           accepted.windows == windows_ && accepted.handles == handles_ &&
           accepted.message == message_ && accepted.originalFrames == originalFrames_ &&
           accepted.manuallyUnassigned == manuallyUnassigned_ &&
           accepted.toldUnminimizable == toldUnminimizable_ && nothingPending();
}

bool WindowManager::nothingPending() const {
    std::set<Identifier> hidden;
    for (const auto& window : windows_) {
        if (window.isMinimizedByManager)
            hidden.insert(window.id);
    }
    return createdWindows_.empty() && newApplications_.empty() && unresolvedSavedWindows_.empty() &&
           !pendingArrangement_ && !activationRequested_ && !pendingSpaceTransition_ && !isBusy_ &&
           (!savingEnabled_ || lastPersisted_ == state_) && ownership_->ids() == hidden;
}

WindowManager::ScanLookups WindowManager::scanLookups(
    const ScanResult& result, const std::vector<ManagedWindow>& previous) const {
    ScanLookups lookups;
    for (const auto& window : previous) {
        if (auto handle = handles_.find(window.id); handle != handles_.end())
            lookups.previousByElement.emplace(handle->second.element, &window);
    }
    for (const auto& s : result.windows) {
        ++lookups.lookAlikes[{s.pid, s.document, s.title}];
        if (s.hiddenMark)
            lookups.markedIDs.insert(*s.hiddenMark);
    }
    return lookups;
}

ManagedWindow WindowManager::reconcile(const WindowSnapshot& snapshot, const ScanLookups& lookups,
                                       const std::vector<Display>& displays,
                                       std::set<Identifier>& seen,
                                       std::map<Identifier, WindowSnapshot>& newHandles,
                                       bool& arrangementFlag) {
    // 1-3. Who it was, whether it is new, and how many live windows look the same.
    const ManagedWindow* existing = nullptr;
    if (auto found = lookups.previousByElement.find(snapshot.element);
        found != lookups.previousByElement.end())
        existing = found->second;
    const bool isNew =
        std::any_of(createdWindows_.begin(), createdWindows_.end(),
                    [&](const auto& created) { return created.first == snapshot.element; }) ||
        newApplications_.count(snapshot.pid) > 0;
    const auto liveCount = lookups.lookAlikes.at({snapshot.pid, snapshot.document, snapshot.title});

    // 4. The saved window it continues after a restart: the one named by the mark we left on a
    // window we hid (whatever its title or process now), else the one that looks the same, else,
    // among live windows that look alike, the next record of theirs when all name one project.
    // A record another window's mark names is that window's, whatever the order of the scan.
    std::optional<SavedWindow> savedMatch;
    if (existing == nullptr) {
        std::vector<SavedWindow> candidates;
        for (const auto& saved : state_.windows) {
            if (seen.count(saved.id) == 0)
                candidates.push_back(saved);
        }
        if (snapshot.hiddenMark) {
            auto marked =
                std::find_if(candidates.begin(), candidates.end(),
                             [&](const SavedWindow& s) { return s.id == *snapshot.hiddenMark; });
            if (marked != candidates.end())
                savedMatch = *marked;
        }
        if (!savedMatch && !isNew) {
            savedMatch = WindowAssignment::uniqueMatch(
                candidates, snapshot.bundleID, snapshot.title, snapshot.document, snapshot.pid,
                snapshot.launchDate, static_cast<int>(liveCount));
        }
        if (!savedMatch && !isNew) {
            std::erase_if(candidates,
                          [&](const SavedWindow& s) { return lookups.markedIDs.count(s.id) > 0; });
            savedMatch = WindowAssignment::lookAlikeMatch(
                candidates, snapshot.bundleID, snapshot.title, snapshot.document, snapshot.pid,
                snapshot.launchDate, static_cast<int>(liveCount));
        }
    }

    // 5. Its identifier.
    const Identifier id = existing     ? existing->id
                          : savedMatch ? savedMatch->id
                                       : Identifier::random();
    seen.insert(id);
    newHandles.insert_or_assign(id, snapshot);

    // 6. Its project.
    std::optional<Identifier> project;
    if (existing != nullptr && existing->projectID) {
        project = existing->projectID;
    } else if (existing != nullptr && (!isNew || manuallyUnassigned_.count(id) > 0)) {
        project.reset();
    } else if (savedMatch) {
        project = savedMatch->projectID;
    } else {
        project = WindowAssignment::project(snapshot.bundleID, state_, !isNew);
    }

    // 7. A managed window that appeared or changed project needs an arrangement.
    const bool managed = project.has_value() || state_.managesUnassignedWindows;
    if (managed && (existing == nullptr || existing->projectID != project))
        arrangementFlag = true;

    // 8. The frame to put back later.
    if (originalFrames_.count(id) == 0) {
        originalFrames_[id] =
            savedMatch && savedMatch->originalFrame ? *savedMatch->originalFrame : snapshot.frame;
    }

    const bool inActiveProject = project == state_.activeProjectID;
    const Project* active = findActiveProject();

    // Whether we hid it: a minimised window we hid before (this run or, by the saved record or
    // the mark on the window, an earlier one), or one whose minimise of ours the window manager
    // has not carried out yet: ours and not seen minimised so far, or marked by an earlier run
    // that may have died right after sending the request. A window seen minimised before and
    // not now was brought back by someone: it is no longer ours.
    bool byManager = false;
    if (snapshot.minimized) {
        byManager = snapshot.hiddenMark.has_value() ||
                    (existing != nullptr ? existing->isMinimizedByManager
                                         : savedMatch && savedMatch->minimizedByManager);
    } else if (existing != nullptr) {
        byManager = existing->isMinimizedByManager && !existing->isMinimized;
    } else {
        byManager = snapshot.hiddenMark.has_value();
    }

    // 9. A window we hid is back and belongs on screen; or our minimise reached a window whose
    // project is active again by now, so it has to come back.
    if (existing != nullptr && existing->isMinimizedByManager && existing->isMinimized &&
        !snapshot.minimized && inActiveProject) {
        pendingArrangement_ = true;
    }
    if (existing != nullptr && !existing->isMinimized && snapshot.minimized && byManager &&
        inActiveProject) {
        pendingArrangement_ = true;
    }
    // 10. It left full screen, or can now be resized: it needs its place.
    if (existing != nullptr && !snapshot.fullScreen && inActiveProject && active != nullptr &&
        active->layout != WindowLayout::freeform) {
        if (existing->isFullScreen) {
            pendingArrangement_ = true;
        } else if (!existing->canResize && snapshot.canResize) {
            pendingArrangement_ = true;
        }
    }
    // 11. Where we do not arrange, the user's placement is the frame to restore later.
    if (existing != nullptr && !paused_ && !pendingArrangement_ && !snapshot.minimized &&
        (!project ||
         (inActiveProject && (active == nullptr || active->layout == WindowLayout::freeform)))) {
        originalFrames_[id] = snapshot.frame;
    }

    // 12. The display holding most of it.
    std::string screen = "main";
    if (!displays.empty()) {
        const Display* best = &displays.front();
        double bestArea = -1;
        for (const auto& display : displays) {
            const double area =
                intersectionArea(accessibilityFrame(display.frame, displays), snapshot.frame);
            if (area > bestArea) {
                best = &display;
                bestArea = area;
            }
        }
        screen = screenID(*best);
    }

    // 13. The record.
    return ManagedWindow{id,
                         snapshot.appName,
                         snapshot.bundleID,
                         snapshot.title.empty() ? "Untitled window" : snapshot.title,
                         project,
                         snapshot.minimized,
                         byManager,
                         snapshot.frame,
                         snapshot.minimumSize,
                         screen,
                         snapshot.canResize,
                         snapshot.fullScreen};
}

}  // namespace vormelo
