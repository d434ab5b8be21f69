/*
 * Carries the manager from start-up to shutdown and turns outside events into rescans. Most
 * handlers update small pieces of bookkeeping (created windows, new applications, a pending
 * arrangement) and then call refreshWindows(), so the scan is the common path by which news takes
 * effect. Changes to the observable members go through setters that emit a signal. Handlers for
 * window events are posted through onMainThread(), which drops them once the manager is gone,
 * while blocking window access goes to the serial queue. News of restored windows takes a longer
 * route: it is judged on arrival, gathered, and applied in one pass. shutdown() depends on its
 * order: interrupt waits, stop the sources of new work, restore, then finish saving.
 */
#include "manager/WindowManager.h"

#include <map>
#include <utility>

#include "access/GlobalShortcuts.h"
#include "access/WindowEvents.h"
#include "core/NumberGuard.h"

namespace vormelo {

namespace {

using namespace std::chrono_literals;
constexpr auto rescanInterval = 2000ms;

std::filesystem::path resolveLocation(const std::optional<std::filesystem::path>& given) {
    if (given)
        return *given;
    // Without a default location the path is relative, so the file lands under the working
    // directory of the process.
    return StateStore::defaultLocation().value_or(std::filesystem::path("vormelo") /
                                                  "settings.json");
}

// The break goes before a line only when text is already there, so "a" and "b" give "a\nb" with no
// trailing break. Empty lines at the start leave no trace.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (const auto& line : lines)
        joined += (joined.empty() ? "" : "\n") + line;
    return joined;
}

}  // namespace

// Members are assigned directly instead of through the setters: nothing can be connected to this
// object's signals yet. When loading fails, state_ keeps its default value and the manager still
// runs.
WindowManager::WindowManager(WindowManagerEnvironment environment,
                             std::optional<std::filesystem::path> storeURL, QObject* parent)
    : QObject(parent), env_(std::move(environment)), store_(resolveLocation(storeURL)) {
    isTrusted_ = env_.client.isTrusted();
    auto loaded = store_.loadRepairing();
    if (loaded) {
        state_ = std::move(loaded.value().state);
        // Settings others could open were made private: the user should know.
        if (!loaded.value().repairs.empty())
            message_ = joinLines(loaded.value().repairs);
    } else {
        savingEnabled_ = false;
        message_ = "Saved settings could not be read. The original file is preserved at " +
                   store_.url().string() +
                   ". Changes will not be saved until that file is repaired or moved.\n" +
                   loaded.error().description;
    }
    // Every loaded window starts out unresolved, as none has been matched to a live one yet.
    unresolvedSavedWindows_ = state_.windows;
}

// Posted work holds only a weak reference to this token, so it finds the token false or expired
// and does nothing.
WindowManager::~WindowManager() {
    *alive_ = false;
}

// --- Observable properties -------------------------------------------------------------------

void WindowManager::setState(PersistentState state) {
    if (state == state_)
        return;
    state_ = std::move(state);
    emit stateChanged();
}

void WindowManager::setWindows(std::vector<ManagedWindow> windows) {
    if (windows == windows_)
        return;
    windows_ = std::move(windows);
    emit windowsChanged();
}

void WindowManager::setTrusted(bool trusted) {
    if (trusted == isTrusted_)
        return;
    isTrusted_ = trusted;
    emit isTrustedChanged();
}

void WindowManager::setPaused(bool paused) {
    if (paused == paused_)
        return;
    paused_ = paused;
    emit pausedChanged();
}

// Unlike the other setters this one emits even when the text is the same, so a repeated problem is
// announced again.
void WindowManager::setMessage(std::string message) {
    message_ = std::move(message);
    emit messageChanged();
}

void WindowManager::clearMessage() {
    if (!message_)
        return;
    message_.reset();
    emit messageChanged();
}

void WindowManager::setBusy(bool busy) {
    if (busy == isBusy_)
        return;
    isBusy_ = busy;
    emit isBusyChanged();
}

void WindowManager::arrangementChanged() {
    // The callback is optional, and calling an empty std::function would throw.
    if (onArrangementChanged)
        onArrangementChanged();
}

// The token is tested when the work runs, not when it is posted, because the manager may be
// destroyed in between. This is what lets callers capture `this` in `work`.
void WindowManager::onMainThread(std::function<void()> work) {
    std::weak_ptr<bool> alive = alive_;
    env_.mainThread.post([alive, work = std::move(work)] {
        if (auto token = alive.lock(); token && *token)
            work();
    });
}

// --- Lifecycle -------------------------------------------------------------------------------

void WindowManager::start() {
    if (monitoring_)
        return;
    // Set first, so a second start() neither connects the events twice nor schedules another
    // timer. Events are connected before the first scan, so changes that happen during it are
    // reported too.
    monitoring_ = true;
    registerShortcuts();
    connectEvents();
    refreshWindows();
    timer_ = env_.timers.scheduleRepeating(rescanInterval, [this] { refreshWindows(); });
}

void WindowManager::connectEvents() {
    if (env_.events == nullptr)
        return;
    // Each handler defers its work to a step of its own on the main thread.
    auto later = [this](auto work) { return [this, work] { onMainThread(work); }; };
    auto* events = env_.events;
    connections_.push_back(connect(events, &WindowEvents::activeSpaceChanged, this,
                                   later([this] { refreshWindows(); })));
    connections_.push_back(connect(
        events, &WindowEvents::applicationLaunched, this,
        [this](std::int32_t pid) { onMainThread([this, pid] { applicationLaunched(pid); }); }));
    connections_.push_back(connect(
        events, &WindowEvents::applicationTerminated, this,
        [this](std::int32_t pid) { onMainThread([this, pid] { applicationTerminated(pid); }); }));
    connections_.push_back(
        connect(events, &WindowEvents::displayConfigurationChanged, this, later([this] {
                    env_.client.displaysChanged();
                    // Set before the refresh because the flag is there for the next accepted scan
                    // to pick up.
                    pendingArrangement_ = true;
                    refreshWindows();
                })));
    connections_.push_back(connect(events, &WindowEvents::windowCreated, this,
                                   [this](WindowElement element, std::int32_t pid) {
                                       onMainThread(
                                           [this, element, pid] { windowCreated(element, pid); });
                                   }));
    connections_.push_back(
        connect(events, &WindowEvents::windowDestroyed, this, [this](WindowElement element) {
            onMainThread([this, element] { windowDestroyed(element); });
        }));
    connections_.push_back(
        connect(events, &WindowEvents::windowDeminimized, this, [this](WindowElement element) {
            onMainThread([this, element] { noteDeminimized(element); });
        }));
}

void WindowManager::disconnectEvents() {
    for (auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
}

void WindowManager::applicationLaunched(std::int32_t pid) {
    if (pid <= 0 || pid == env_.ownPID)
        return;
    // The system reuses process ids, so what was noted for an earlier process with this number
    // must not carry over to the new one.
    applicationsWithWindowAccess_.erase(pid);
    newApplications_.insert(pid);
    refreshWindows();
}

void WindowManager::applicationTerminated(std::int32_t pid) {
    if (pid <= 0)
        return;
    applicationsWithWindowAccess_.erase(pid);
    newApplications_.erase(pid);
    // Windows recorded with an unknown owner (pid 0) stay, since the guard above admits positive
    // pids only.
    std::erase_if(createdWindows_, [pid](const auto& created) { return created.second == pid; });
    refreshWindows();
}

void WindowManager::windowCreated(WindowElement element, std::int32_t pid) {
    const bool known = std::any_of(createdWindows_.begin(), createdWindows_.end(),
                                   [&](const auto& created) { return created.first == element; });
    // An element is listed once; a repeated report keeps the pid recorded first.
    if (!known)
        createdWindows_.emplace_back(element, pid);
    refreshWindows();
}

void WindowManager::windowDestroyed(WindowElement element) {
    std::erase_if(createdWindows_, [&](const auto& created) { return created.first == element; });
    refreshWindows();
}

void WindowManager::noteDeminimized(WindowElement element) {
    const auto id = windowID(element);
    if (id && minimizesInFlight_.contains(*id)) {
        // Stale news: the running batch has hidden the window (and claimed it) since. Its
        // completion and the scan after it tell what became of the window.
        refreshWindows();
        return;
    }
    // Whether the batch caused this restore is decided now, since restoresInFlight_ may have
    // changed by the time the gathered news is handled. An untracked element has no identifier and
    // counts as not restored by the batch.
    deminimized_.push_back({element, id && restoresInFlight_.contains(*id)});
    // Only the entry that makes the list non-empty posts a pass. If three reports arrive before it
    // runs, the first posts and the other two just join the list; the exchange empties it, so the
    // next report posts again.
    if (deminimized_.size() == 1)
        onMainThread([this] { windowsDeminimized(std::exchange(deminimized_, {})); });
}

void WindowManager::windowsDeminimized(const std::vector<DeminimizedNews>& news) {
    std::map<WindowElement, Identifier> ids;
    for (const auto& [id, snapshot] : handles_)
        ids.emplace(snapshot.element, id);
    auto windows = windows_;
    // The index points into the working copy `windows`, which must not grow, shrink or be moved
    // from until the loop is done.
    const auto byID = indexByID(windows);
    std::vector<WindowElement> unmarked;
    bool save = false;
    for (const auto& [element, restoredByBatch] : news) {
        const auto id = ids.find(element);
        // byID.end() stands for both failures: an element with no handle, and an identifier with
        // no window.
        const auto found = id == ids.end() ? byID.end() : byID.find(id->second);
        // Stale as well when a batch started since hides the window again.
        if (found == byID.end() || minimizesInFlight_.contains(id->second))
            continue;
        ManagedWindow& window = *found->second;
        // A window we hid that belongs on screen is back: it needs its place, unless the
        // running batch restores it and so places it itself (its own restores come back here).
        if (window.isMinimizedByManager && window.projectID == state_.activeProjectID &&
            !restoredByBatch)
            pendingArrangement_ = true;
        window.isMinimizedByManager = false;
        window.isMinimized = false;
        ownership_->remove(window.id);
        unmarked.push_back(element);
        // The batch's completion, which persists in any case, saves its own restores.
        save = save || !restoredByBatch;
    }
    if (!unmarked.empty()) {
        clearHiddenMarks(std::move(unmarked));
        setWindows(std::move(windows));
        if (save)
            persist();
    }
    // Runs even when no entry matched, so a scan can still pick up an element not tracked so far.
    refreshWindows();
}

void WindowManager::clearHiddenMarks(std::vector<WindowElement> elements) {
    if (elements.empty())
        return;
    // On the queue, in order with the batches: a later minimise marks the window again after.
    env_.queue.async([&client = env_.client, elements = std::move(elements)] {
        client.clearHiddenMarks(elements);
    });
}

void WindowManager::togglePause() {
    cancelProjectActivation();
    // paused_ changes before either branch runs, so restoreAll() and arrangeNow() already see the
    // new value.
    setPaused(!paused_);
    if (paused_) {
        restoreAll();
    } else {
        arrangeNow();
    }
    arrangementChanged();
}

void WindowManager::updateSettings(const AppSettings& settings) {
    // `settings` may refer to state_ itself, so it is read into a copy before setState() replaces
    // the original. The gap is passed through guardedGap() rather than stored as given.
    auto state = state_;
    state.settings = settings;
    state.settings.gap = guardedGap(settings.gap);
    setState(std::move(state));
    persist();
    arrangeNow();
}

void WindowManager::openAccessibilitySettings() {
    emit accessibilityHelpRequested();
}

std::optional<Project> WindowManager::activeProject() const {
    const auto* project = findActiveProject();
    return project ? std::optional<Project>(*project) : std::nullopt;
}

// Null when no project is active and also when the active identifier names no existing project.
// The pointer leads into state_ and must not be kept across setState().
const Project* WindowManager::findActiveProject() const {
    if (!state_.activeProjectID)
        return nullptr;
    for (const auto& project : state_.projects) {
        if (project.id == *state_.activeProjectID)
            return &project;
    }
    return nullptr;
}

bool WindowManager::hasProject(const Identifier& id) const {
    return state_.hasProject(id);
}

std::unordered_map<Identifier, ManagedWindow*> WindowManager::indexByID(
    std::vector<ManagedWindow>& windows) {
    std::unordered_map<Identifier, ManagedWindow*> index;
    index.reserve(windows.size());
    // Should two windows share an identifier, emplace keeps the first, which matches findWindow().
    for (auto& window : windows)
        index.emplace(window.id, &window);
    return index;
}

// The pointer leads into windows_ and is invalid once setWindows() replaces the list.
ManagedWindow* WindowManager::findWindow(const Identifier& id) {
    for (auto& window : windows_) {
        if (window.id == id)
            return &window;
    }
    return nullptr;
}

std::vector<Display> WindowManager::currentDisplays() const {
    return env_.displays.displays();
}

void WindowManager::shutdown() {
    // A batch or scan running on the queue stops waiting for other programs at once; the
    // restore below, queued after it, waits again (within its own bounds).
    env_.client.interruptWaits();
    // The queue is first in, first out, so waiting resumes only after the jobs already queued have
    // run with their waits interrupted, and before any job queued below.
    env_.queue.async([&client = env_.client] { client.resumeWaits(); });
    cancelProjectActivation();
    monitoring_ = false;
    if (timer_) {
        env_.timers.cancel(*timer_);
        timer_.reset();
    }
    pendingArrangement_ = false;
    setPaused(true);
    // The identifiers are copied out, so restore() does not depend on handles_ staying unchanged
    // while it works.
    std::vector<Identifier> all;
    for (const auto& [id, handle] : handles_)
        all.push_back(id);
    restore(all);
    // Comes after the restore, so that writes queued by it are waited for as well.
    finishSaving();
    disconnectEvents();
    if (env_.shortcuts != nullptr) {
        env_.shortcuts->unregisterShortcuts();
        // Drops every connection from the shortcuts object to this manager, whichever signal it
        // was made for.
        disconnect(env_.shortcuts, nullptr, this, nullptr);
    }
}

}  // namespace vormelo
