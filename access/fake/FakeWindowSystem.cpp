/*
 * Answers window-access calls from vectors of applications and windows that tests edit, tied
 * together only by pid. A scan sends each eligible application through applicationStep, which
 * gathers its elements and hands them to windowStep; both add failures to one shared ScanResult,
 * and scan decides at the end which pids succeeded. Attribute reads get their code from readError,
 * while recordWrite picks and logs the code of a write before its caller changes the model. Public
 * methods take the non-recursive mutex_ and private helpers expect it held, so code under the lock
 * must call only helpers. Raising a window reorders windows_, which invalidates pointers from
 * findWindow.
 */
#include "access/fake/FakeWindowSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vormelo {

namespace {

// Both limits are compared with >, so a 40 x 30 window gives the scan no usable frame, and neither
// does an 800 x 30 one.
constexpr double minimumScanWidth = 40;
constexpr double minimumScanHeight = 30;

// NaN would make comparisons false and slip through std::max in a move, so coordinates are tested
// before they are used or stored.
bool isFinite(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height);
}

// The right and bottom edges are excluded, so a point on the border between two adjoining frames
// belongs to only one of them.
bool contains(const Rect& r, Point p) {
    return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

std::string nameOf(const FakeApplication& app) {
    return app.name.empty() ? "Application" : app.name;
}

std::string bundleIDOf(const FakeApplication& app) {
    return app.bundleID.empty() ? "pid." + std::to_string(app.pid) : app.bundleID;
}

}  // namespace

// --- Setting up ---------------------------------------------------------------------------------

void FakeWindowSystem::addApplication(const FakeApplication& application) {
    std::lock_guard lock(mutex_);
    // Replacing in place keeps the application's position in the scan order. Its windows stay
    // attached, because they refer to it by pid alone.
    auto it = std::find_if(applications_.begin(), applications_.end(),
                           [&](const FakeApplication& a) { return a.pid == application.pid; });
    if (it != applications_.end()) {
        *it = application;
    } else {
        applications_.push_back(application);
    }
}

WindowElement FakeWindowSystem::addWindow(FakeWindow window) {
    std::lock_guard lock(mutex_);
    if (window.element.window == 0) {
        window.element.window = nextWindowID_++;
    } else {
        // Moves the counter past an id chosen by the caller, so a later automatic id cannot
        // collide with it. After an explicit 0x00400005 the next automatic id is 0x00400006; an id
        // below the counter leaves it unchanged.
        nextWindowID_ = std::max(nextWindowID_, window.element.window + 1);
    }
    const bool hasApplication =
        std::any_of(applications_.begin(), applications_.end(),
                    [&](const FakeApplication& a) { return a.pid == window.pid; });
    // A scan reaches windows through applications_, so a window whose pid had no entry there would
    // not be found.
    if (!hasApplication) {
        applications_.push_back(FakeApplication{.pid = window.pid});
    }
    // Adding an element that already exists replaces the old window, so findWindow has one match
    // per element. The new one goes to the top of the stack, not to the old position.
    std::erase_if(windows_, [&](const FakeWindow& w) { return w.element == window.element; });
    windows_.push_back(window);
    return window.element;
}

void FakeWindowSystem::removeWindow(WindowElement element) {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [&](const FakeWindow& w) { return w.element == element; });
    // Keeps the rule that a removed window does not stay the active one; no other window takes its
    // place.
    if (activeWindow_ == element) {
        activeWindow_.reset();
    }
}

void FakeWindowSystem::terminateApplication(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [&](const FakeWindow& w) { return w.pid == pid; });
    std::erase_if(applications_, [&](const FakeApplication& a) { return a.pid == pid; });
    // The erase above has to come first: the active window belonged to this process exactly when
    // it can no longer be found.
    if (activeWindow_ && !findWindow(*activeWindow_)) {
        activeWindow_.reset();
    }
}

void FakeWindowSystem::reuseProcessID(std::int32_t pid, std::optional<Instant> newLaunchDate) {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [&](const FakeWindow& w) { return w.pid == pid; });
    if (activeWindow_ && !findWindow(*activeWindow_)) {
        activeWindow_.reset();
    }
    auto it = std::find_if(applications_.begin(), applications_.end(),
                           [&](const FakeApplication& a) { return a.pid == pid; });
    // Only the pid and launch date are set, so the name, bundle identifier and scripted answers of
    // the old process go back to defaults.
    FakeApplication fresh{.pid = pid, .launchDate = newLaunchDate};
    if (it != applications_.end()) {
        applications_.erase(it);
    }
    // Appended even when an entry was erased, because the new process is the latest in launch
    // order.
    applications_.push_back(fresh);
}

void FakeWindowSystem::addDisplay(const FakeDisplay& display) {
    std::lock_guard lock(mutex_);
    displays_.push_back(display);
}

void FakeWindowSystem::removeDisplays() {
    std::lock_guard lock(mutex_);
    displays_.clear();
}

std::vector<FakeDisplay> FakeWindowSystem::displays() const {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so the caller can go through it while other threads
    // change the model.
    return displays_;
}

void FakeWindowSystem::setOwnPID(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    ownPID_ = pid;
}

void FakeWindowSystem::setTrusted(bool trusted) {
    std::lock_guard lock(mutex_);
    trusted_ = trusted;
}

void FakeWindowSystem::loseTrustDuringNextScan() {
    std::lock_guard lock(mutex_);
    loseTrustDuringScan_ = true;
}

void FakeWindowSystem::updateWindow(WindowElement element,
                                    const std::function<void(FakeWindow&)>& edit) {
    std::lock_guard lock(mutex_);
    // For an unknown element the edit is not called at all, and the caller is not told.
    if (FakeWindow* w = findWindow(element)) {
        edit(*w);
        // Puts the element back in case the edit replaced the whole struct. Failures, refusals and
        // the active window refer to it, and a changed one would cut those links.
        w->element = element;
    }
}

void FakeWindowSystem::updateApplication(std::int32_t pid,
                                         const std::function<void(FakeApplication&)>& edit) {
    std::lock_guard lock(mutex_);
    for (FakeApplication& a : applications_) {
        if (a.pid == pid) {
            edit(a);
            // The pid ties windows to their application, so an edit may not change it.
            a.pid = pid;
        }
    }
}

std::optional<FakeWindow> FakeWindowSystem::window(WindowElement element) const {
    std::lock_guard lock(mutex_);
    const FakeWindow* w = findWindow(element);
    return w ? std::optional(*w) : std::nullopt;
}

std::optional<FakeApplication> FakeWindowSystem::application(std::int32_t pid) const {
    std::lock_guard lock(mutex_);
    for (const FakeApplication& a : applications_) {
        if (a.pid == pid) {
            return a;
        }
    }
    return std::nullopt;
}

// --- Scripted failures --------------------------------------------------------------------------

void FakeWindowSystem::failAttribute(WindowElement element, FakeAttribute attribute, AXError code) {
    std::lock_guard lock(mutex_);
    // A second failure for the same attribute replaces the first. Entries are keyed by window
    // number and outlive the window: one added again under that number fails in the same way until
    // clearFailures.
    attributeFailures_[{element.window, attribute}] = code;
}

void FakeWindowSystem::clearFailures(WindowElement element) {
    std::lock_guard lock(mutex_);
    std::erase_if(attributeFailures_,
                  [&](const auto& entry) { return entry.first.first == element.window; });
}

void FakeWindowSystem::refuse(FakeOperation operation, AXError code,
                              std::optional<WindowElement> only) {
    std::lock_guard lock(mutex_);
    // Refusals are appended and searched from the front, so a new one does not override an earlier
    // one that matches the same write. Call clearRefusals first to change an answer.
    refusals_.emplace_back(operation, code, only);
}

void FakeWindowSystem::clearRefusals() {
    std::lock_guard lock(mutex_);
    refusals_.clear();
}

void FakeWindowSystem::setFrontmostFullScreenAnswer(std::optional<std::optional<bool>> answer) {
    std::lock_guard lock(mutex_);
    // The outer optional says whether there is an override; the inner one is the answer itself. An
    // override holding an empty inner value therefore makes the query answer "unknown", while an
    // empty outer value removes the override.
    frontmostFullScreenAnswer_ = answer;
}

void FakeWindowSystem::setScanHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    scanHook_ = std::move(hook);
}

// --- Observing ----------------------------------------------------------------------------------

std::vector<FakeWrite> FakeWindowSystem::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

void FakeWindowSystem::clearWrites() {
    std::lock_guard lock(mutex_);
    writes_.clear();
}

int FakeWindowSystem::scanCount() const {
    std::lock_guard lock(mutex_);
    return scanCount_;
}

int FakeWindowSystem::iconReadCount() const {
    std::lock_guard lock(mutex_);
    return iconReadCount_;
}

std::optional<WindowElement> FakeWindowSystem::activeWindow() const {
    std::lock_guard lock(mutex_);
    return activeWindow_;
}

void FakeWindowSystem::setActivatesRestoredWindows(bool activates) {
    std::lock_guard lock(mutex_);
    activatesRestoredWindows_ = activates;
}

void FakeWindowSystem::setActiveWindow(std::optional<WindowElement> element) {
    std::lock_guard lock(mutex_);
    activeWindow_ = element;
    // Raises the window as activate does, but records no write and consults no refusal, so it
    // stands for a change made by the user.
    if (element) {
        raise(*element);
    }
}

// --- Helpers (mutex_ held) ----------------------------------------------------------------------

const FakeWindow* FakeWindowSystem::findWindow(WindowElement element) const {
    // The pointer refers into windows_ and holds only until that vector is added to, erased from
    // or rotated. Look the window up again after any of these.
    for (const FakeWindow& w : windows_) {
        if (w.element == element) {
            return &w;
        }
    }
    return nullptr;
}

FakeWindow* FakeWindowSystem::findWindow(WindowElement element) {
    // std::as_const picks the const overload; without it this method would call itself forever.
    // Casting the const away is allowed because windows_ is not const in a non-const member.
    return const_cast<FakeWindow*>(std::as_const(*this).findWindow(element));
}

AXError FakeWindowSystem::readError(const FakeWindow& window, FakeAttribute attribute) const {
    // An unresponsive application outranks the scripted failures: with a title scripted to answer
    // invalidUIElement, the read still answers cannotComplete.
    for (const FakeApplication& a : applications_) {
        if (a.pid == window.pid && a.unresponsive) {
            return AXError::cannotComplete;
        }
    }
    auto it = attributeFailures_.find({window.element.window, attribute});
    return it == attributeFailures_.end() ? AXError::success : it->second;
}

AXError FakeWindowSystem::refusal(FakeOperation operation, WindowElement element) const {
    // The first matching entry wins. If all moves are refused with one code and then one window's
    // moves with another, that window still gets the first code.
    for (const auto& [op, code, only] : refusals_) {
        if (op == operation && (!only || *only == element)) {
            return code;
        }
    }
    return AXError::success;
}

AXError FakeWindowSystem::recordWrite(FakeOperation operation, WindowElement element,
                                      std::optional<Rect> rect) {
    // A scripted refusal is checked before the window is looked up, so it is answered even for an
    // element that does not exist. Next comes a missing window, then an unresponsive application.
    AXError result = refusal(operation, element);
    if (result == AXError::success) {
        const FakeWindow* w = findWindow(element);
        if (!w) {
            result = AXError::invalidUIElement;
        } else {
            for (const FakeApplication& a : applications_) {
                if (a.pid == w->pid && a.unresponsive) {
                    result = AXError::cannotComplete;
                }
            }
        }
    }
    // Failed writes are logged too. Success guarantees that the window exists, which lets callers
    // use findWindow without a null check; applying the change is left to them.
    writes_.push_back({operation, element, rect, result});
    return result;
}

void FakeWindowSystem::raise(WindowElement element) {
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [&](const FakeWindow& w) { return w.element == element; });
    if (it != windows_.end()) {
        // Moves the window to the end and shifts those above it down by one: raising A in [A, B,
        // C] gives [B, C, A]. A pointer taken before this now refers to another window.
        std::rotate(it, it + 1, windows_.end());
    }
}

// --- The scan -----------------------------------------------------------------------------------

ScanResult FakeWindowSystem::scan(const std::vector<WindowSnapshot>& known) {
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        // The hook is copied so that it can run after the lock is released. It may then call
        // public methods, even setScanHook, without deadlock.
        hook = scanHook_;
    }
    if (hook) {
        hook();
    }

    std::lock_guard lock(mutex_);
    ++scanCount_;
    ScanResult result;
    // Without permission nothing is read. Known pids are reported as failed, not their windows as
    // invalid, and authorized is not set; the scan still counts.
    if (!trusted_) {
        for (const WindowSnapshot& k : known) {
            result.failedPIDs.insert(k.pid);
        }
        return result;
    }

    // Holds the pids whose window list was read. They count as successful only at the end, because
    // a late attribute can still make one fail.
    std::set<std::int32_t> readPIDs;
    for (const FakeApplication& app : applications_) {
        const bool isKnown = std::any_of(known.begin(), known.end(),
                                         [&](const WindowSnapshot& k) { return k.pid == app.pid; });
        // A non-regular application is scanned only while the caller knows a window of it. Our own
        // process and terminated ones are left out even when known.
        if ((!app.regular && !isKnown) || app.pid == ownPID_ || app.terminated) {
            continue;
        }
        applicationStep(app, known, result, readPIDs);
    }

    // The flag is used up by one scan. Windows gathered so far stay in the result, but without
    // trust no pid is marked successful and authorized is not set.
    if (loseTrustDuringScan_) {
        loseTrustDuringScan_ = false;
        trusted_ = false;
    }
    if (trusted_) {
        for (std::int32_t pid : readPIDs) {
            // Failure wins: if an application lists two windows and one answers late, its pid is
            // in failedPIDs only.
            if (!result.failedPIDs.contains(pid)) {
                result.successfulPIDs.insert(pid);
            }
        }
        result.authorized = true;
    }
    return result;
}

void FakeWindowSystem::applicationStep(const FakeApplication& app,
                                       const std::vector<WindowSnapshot>& known, ScanResult& result,
                                       std::set<std::int32_t>& readPIDs) const {
    const std::optional<Instant>& launchDate = app.launchDate;
    std::vector<const WindowSnapshot*> matching;
    for (const WindowSnapshot& k : known) {
        if (k.pid != app.pid) {
            continue;
        }
        // Equal dates prove that the snapshot belongs to this process. Differing dates, or a date
        // on one side only, make it invalid; with no date on either side it is neither matched nor
        // reported, so the window is read as a new one.
        if (k.launchDate && launchDate && *k.launchDate == *launchDate) {
            matching.push_back(&k);
        } else if (k.launchDate.has_value() || launchDate.has_value()) {
            // An earlier process with the same identifier.
            result.invalidElements.push_back(k.element);
        }
    }

    const AXError listError = app.unresponsive ? AXError::cannotComplete : app.windowListError;
    // The application itself is gone, so its known windows go with it. The pid is entered neither
    // as read nor as failed.
    if (listError == AXError::invalidUIElement) {
        for (const WindowSnapshot* m : matching) {
            result.invalidElements.push_back(m->element);
        }
        return;
    }
    std::vector<WindowElement> elements;
    if (listError == AXError::success) {
        readPIDs.insert(app.pid);
        for (const FakeWindow& w : windows_) {
            if (w.pid == app.pid && w.listed) {
                elements.push_back(w.element);
            }
        }
    } else {
        // A failed list does not end the step: the known windows are still read one by one below,
        // so their snapshots can survive.
        result.failedPIDs.insert(app.pid);
    }
    // Known windows the list leaves out are read again through their elements.
    for (const WindowSnapshot* m : matching) {
        // Adds only what the list left out, so that a window does not appear twice in the result.
        if (std::find(elements.begin(), elements.end(), m->element) == elements.end()) {
            elements.push_back(m->element);
        }
    }

    for (WindowElement element : elements) {
        const WindowSnapshot* previous = nullptr;
        for (const WindowSnapshot* m : matching) {
            if (m->element == element) {
                previous = m;
                break;
            }
        }
        // An empty result needs no handling here, since windowStep has already entered what has to
        // be reported.
        if (auto snapshot = windowStep(app, element, previous, result)) {
            result.windows.push_back(std::move(*snapshot));
        }
    }
}

std::optional<WindowSnapshot> FakeWindowSystem::windowStep(const FakeApplication& app,
                                                           WindowElement element,
                                                           const WindowSnapshot* previous,
                                                           ScanResult& result) const {
    const FakeWindow* w = findWindow(element);
    bool invalid = false;
    bool late = false;
    bool textLate = false;
    // Asks for one attribute and remembers bad answers for the whole window. A missing window
    // answers invalidUIElement, so the first request already sets invalid. Codes other than
    // invalid or late only make this one read fail.
    auto ask = [&](FakeAttribute attribute) {
        const AXError code = w ? readError(*w, attribute) : AXError::invalidUIElement;
        invalid = invalid || code == AXError::invalidUIElement;
        late = late || code == AXError::cannotComplete;
        return code == AXError::success;
    };
    // Late text is remembered apart from other late answers, because it alone keeps a new window
    // out of the scan.
    auto askText = [&](FakeAttribute attribute) {
        const bool ok = ask(attribute);
        if (!ok && w && readError(*w, attribute) == AXError::cannotComplete) {
            textLate = true;
        }
        return ok;
    };

    // The requests, in the order the real scan makes them.
    const bool minimizedRead = ask(FakeAttribute::minimized);
    const bool subroleRead = ask(FakeAttribute::subrole);
    const bool positionRead = ask(FakeAttribute::position);
    const bool sizeRead = ask(FakeAttribute::size);
    // The read comes first in each condition: ask is false when w is null, so w is not
    // dereferenced.
    const bool minimizeSettable = ask(FakeAttribute::minimizedSettable) && w->minimizeSettable;
    const bool sizeSettable = ask(FakeAttribute::sizeSettable) && w->sizeSettable &&
                              !(w->minimized && w->sizeFixedWhileMinimized);
    // The position probe is skipped when the size is not settable. A late answer scripted for it
    // then goes unnoticed and does not make the pid fail.
    const bool positionSettable =
        sizeSettable && ask(FakeAttribute::positionSettable) && w->positionSettable;
    const bool titleRead = askText(FakeAttribute::title);
    const bool documentRead = askText(FakeAttribute::document);
    const bool minimumSizeRead = ask(FakeAttribute::minimumSize);
    const bool fullScreenRead = ask(FakeAttribute::fullScreen);

    std::optional<Rect> frame;
    // One bad part discards the whole frame: a good position with a failed size read falls back to
    // the previous frame, not to a mix of both.
    if (positionRead && sizeRead && isFinite(w->frame) && w->frame.width > minimumScanWidth &&
        w->frame.height > minimumScanHeight) {
        frame = w->frame;
    }

    WindowSnapshot snapshot;
    snapshot.element = element;
    snapshot.pid = app.pid;
    snapshot.appName = nameOf(app);
    snapshot.bundleID = bundleIDOf(app);
    snapshot.launchDate = app.launchDate;
    // An unread value comes from the previous snapshot, or is empty for a new window, so a late
    // title does not blank a known one.
    snapshot.title = titleRead ? w->title : previous ? previous->title : "";
    snapshot.document = documentRead ? w->document : previous ? previous->document : "";
    snapshot.minimumSize = minimumSizeRead ? w->minimumSize
                           : previous      ? previous->minimumSize
                                           : Size{};
    snapshot.fullScreen = fullScreenRead ? w->fullScreen : previous && previous->fullScreen;
    if (w)
        snapshot.hiddenMark = w->hiddenMark;

    // Has to come before the uses of w below: a null w always ends here. It also comes before the
    // late check, so a vanished window does not by itself make its application fail.
    if (invalid) {
        result.invalidElements.push_back(element);
        return std::nullopt;
    }
    // A late answer marks the pid as failed but does not drop the window; a known one can still be
    // returned with its earlier values.
    if (late) {
        result.failedPIDs.insert(app.pid);
    }
    // A new window has no earlier text to fall back on, so it waits for a later scan. Text that
    // fails with another code lets it through with an empty string.
    if (!previous && textLate) {
        return std::nullopt;
    }
    // The minimised state has no fallback to the previous snapshot, so even a known window is left
    // out when it cannot be read.
    if (!minimizedRead) {
        result.failedPIDs.insert(app.pid);
        return std::nullopt;
    }
    if (frame) {
        snapshot.frame = *frame;
    } else if (previous) {
        snapshot.frame = previous->frame;
    } else {
        result.failedPIDs.insert(app.pid);
        return std::nullopt;
    }
    // Only new windows are tested; a known one stays whatever its subrole has become. An unread
    // subrole counts as empty and passes.
    if (!previous) {
        const std::string subrole = subroleRead ? w->subrole : "";
        if (subrole != "AXStandardWindow" && !subrole.empty()) {
            return std::nullopt;
        }
    }
    // A window that is already minimised passes, since it has been shown to minimise. A known
    // window also passes when any answer was late, because the failed probe may be the late one.
    if (!minimizeSettable && !w->minimized && (!previous || !late)) {
        result.unminimizableApplications.insert(nameOf(app));
        return std::nullopt;
    }
    snapshot.minimized = w->minimized;
    snapshot.canResize = sizeSettable && positionSettable;
    // Some applications report a fixed size while minimised, so the answer from the previous
    // snapshot is kept instead of the one just read.
    if (snapshot.minimized && previous) {
        snapshot.canResize = previous->canResize;
    }
    return snapshot;
}

// --- Single reads -------------------------------------------------------------------------------

bool FakeWindowSystem::isTrusted() {
    std::lock_guard lock(mutex_);
    return trusted_;
}

std::optional<bool> FakeWindowSystem::minimizedState(WindowElement element) {
    std::lock_guard lock(mutex_);
    const FakeWindow* w = findWindow(element);
    // Empty means the state is unknown, which callers must keep apart from false.
    if (!w || readError(*w, FakeAttribute::minimized) != AXError::success) {
        return std::nullopt;
    }
    return w->minimized;
}

std::optional<bool> FakeWindowSystem::fullScreenState(WindowElement element) {
    std::lock_guard lock(mutex_);
    const FakeWindow* w = findWindow(element);
    if (!w || readError(*w, FakeAttribute::fullScreen) != AXError::success) {
        return std::nullopt;
    }
    return w->fullScreen;
}

std::optional<bool> FakeWindowSystem::frontmostFullScreenState() {
    std::lock_guard lock(mutex_);
    if (frontmostFullScreenAnswer_) {
        return *frontmostFullScreenAnswer_;
    }
    // With no active window the answer is a definite false, not unknown.
    if (!activeWindow_) {
        return false;
    }
    const FakeWindow* w = findWindow(*activeWindow_);
    if (!w) {
        return false;
    }
    const AXError code = readError(*w, FakeAttribute::fullScreen);
    // A window without this attribute cannot be full screen, so these codes mean false. Other
    // failures, such as a late answer, leave the state unknown.
    if (code == AXError::notImplemented || code == AXError::attributeUnsupported) {
        return false;
    }
    if (code != AXError::success) {
        return std::nullopt;
    }
    return w->fullScreen;
}

std::optional<Rect> FakeWindowSystem::frame(WindowElement element) {
    std::lock_guard lock(mutex_);
    const FakeWindow* w = findWindow(element);
    // Unlike the scan, this applies no minimum: a 20 x 20 window has its frame returned here but
    // gives the scan none.
    if (!w || readError(*w, FakeAttribute::position) != AXError::success ||
        readError(*w, FakeAttribute::size) != AXError::success || !isFinite(w->frame)) {
        return std::nullopt;
    }
    return w->frame;
}

std::vector<std::optional<Size>> FakeWindowSystem::minimumSizes(
    const std::vector<WindowElement>& elements) {
    std::lock_guard lock(mutex_);
    std::vector<std::optional<Size>> sizes;
    for (const auto element : elements) {
        const FakeWindow* w = findWindow(element);
        const bool readable = w && readError(*w, FakeAttribute::minimumSize) == AXError::success;
        // Each element gets an entry, empty when unreadable, so results line up with the request
        // by index.
        sizes.push_back(readable ? std::optional(w->minimumSize) : std::nullopt);
    }
    return sizes;
}

std::optional<WindowElement> FakeWindowSystem::windowAt(Point point) {
    std::lock_guard lock(mutex_);
    // Goes from the top of the stack down, so the frontmost window wins where frames overlap.
    // Minimised windows keep their frame and have to be skipped.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        if (!it->minimized && contains(it->frame, point)) {
            return it->element;
        }
    }
    return std::nullopt;
}

std::optional<ArgbImage> FakeWindowSystem::windowIcon(WindowElement element, int) {
    std::lock_guard lock(mutex_);
    // Counted before the lookup, so requests for missing windows count too.
    ++iconReadCount_;
    const FakeWindow* w = findWindow(element);
    return w ? w->icon : std::nullopt;
}

bool FakeWindowSystem::isMovable(WindowElement element) {
    std::lock_guard lock(mutex_);
    const FakeWindow* w = findWindow(element);
    return w && readError(*w, FakeAttribute::sizeSettable) == AXError::success &&
           readError(*w, FakeAttribute::positionSettable) == AXError::success && w->sizeSettable &&
           w->positionSettable && !(w->minimized && w->sizeFixedWhileMinimized);
}

// --- Writes -------------------------------------------------------------------------------------

AXError FakeWindowSystem::move(WindowElement element, const Rect& rect) {
    std::lock_guard lock(mutex_);
    // Checked ahead of refusals and of the window's existence, yet still logged, so a test sees
    // the attempt.
    if (!isFinite(rect)) {
        writes_.push_back({FakeOperation::move, element, rect, AXError::illegalArgument});
        return AXError::illegalArgument;
    }
    const AXError result = recordWrite(FakeOperation::move, element, rect);
    if (result == AXError::success) {
        FakeWindow* w = findWindow(element);
        w->frame.x = rect.x;
        w->frame.y = rect.y;
        // A window manager keeps a window at least its minimum size and leaves a fixed size.
        if (w->sizeSettable) {
            // With a minimum of 300 x 200, a move to 200 x 500 gives 300 x 500. A window of fixed
            // size takes only the new position.
            w->frame.width = std::max(rect.width, w->minimumSize.width);
            w->frame.height = std::max(rect.height, w->minimumSize.height);
        }
        // The tiled frame replaces the result of the move, yet the call still returns success. A
        // caller learns the real place only by reading the frame back.
        if (w->tiledFrame)
            w->frame = *w->tiledFrame;
    }
    return result;
}

AXError FakeWindowSystem::activate(const WindowSnapshot& window) {
    std::lock_guard lock(mutex_);
    const AXError result = recordWrite(FakeOperation::activate, window.element, std::nullopt);
    if (result == AXError::success) {
        activeWindow_ = window.element;
        raise(window.element);
    }
    return result;
}

AXError FakeWindowSystem::setMinimized(WindowElement element, bool minimized) {
    std::lock_guard lock(mutex_);
    // The work is in a separate method because setMinimizedEach already holds mutex_ and locking
    // it twice is not allowed.
    return setMinimizedLocked(element, minimized);
}

AXError FakeWindowSystem::setMinimizedLocked(WindowElement element, bool minimized) {
    const FakeOperation operation = minimized ? FakeOperation::minimize : FakeOperation::restore;
    const AXError result = recordWrite(operation, element, std::nullopt);
    if (result == AXError::success) {
        findWindow(element)->minimized = minimized;
        // A minimised window cannot stay active. Nothing is activated in its place.
        if (minimized && activeWindow_ == element) {
            activeWindow_.reset();
        }
        if (!minimized) {
            raise(element);
            if (activatesRestoredWindows_)
                activeWindow_ = element;
        }
    }
    return result;
}

std::vector<MinimizedChangeResult> FakeWindowSystem::setMinimizedEach(
    const std::vector<MinimizedChange>& changes) {
    // The lock is held for the whole group, so no scan or edit from another thread can see it half
    // done.
    std::lock_guard lock(mutex_);
    std::vector<MinimizedChangeResult> results;
    for (const auto& change : changes) {
        FakeWindow* w = findWindow(change.element);
        // The earlier state is unknown, so nothing is attempted and no write is logged, even if
        // the window exists.
        if (!w || readError(*w, FakeAttribute::minimized) != AXError::success) {
            results.push_back({std::nullopt, AXError::cannotComplete, false});
            continue;
        }
        const bool before = w->minimized;
        // Already in the wanted state: this succeeds without a write and leaves any hidden mark as
        // it is.
        if (before == change.minimized) {
            results.push_back({before, AXError::success, false});
            continue;
        }
        // The mark is set before the minimise is tried and stays when that is refused, ignored or
        // slow.
        if (change.minimized && change.mark)
            w->hiddenMark = change.mark;
        // A scripted refusal takes precedence: the refusal test lets such a change fall through to
        // setMinimizedLocked, which logs and returns the scripted code.
        if (change.minimized && w->ignoresMinimize &&
            refusal(FakeOperation::minimize, w->element) == AXError::success) {
            writes_.push_back(
                {FakeOperation::minimize, change.element, std::nullopt, AXError::cannotComplete});
            results.push_back({before, AXError::cannotComplete, true});
            continue;
        }
        if (change.minimized && w->slowMinimize &&
            refusal(FakeOperation::minimize, w->element) == AXError::success) {
            writes_.push_back(
                {FakeOperation::minimize, change.element, std::nullopt, AXError::cannotComplete});
            // The window stays visible until finishSlowMinimizes, and a scan before that still
            // reports it as not minimised.
            w->minimizePending = true;
            results.push_back({before, AXError::cannotComplete, true});
            continue;
        }
        const AXError error = setMinimizedLocked(change.element, change.minimized);
        // The window is looked up again because a restore raises it and rotates windows_, so w may
        // now refer to another window. The mark goes only after a successful restore; a failed one
        // keeps it.
        if (!change.minimized && change.mark && error == AXError::success)
            findWindow(change.element)->hiddenMark.reset();
        results.push_back({before, error, error == AXError::success});
    }
    return results;
}

std::vector<AXError> FakeWindowSystem::clearHiddenMarks(
    const std::vector<WindowElement>& elements) {
    std::lock_guard lock(mutex_);
    std::vector<AXError> errors;
    for (const auto element : elements) {
        FakeWindow* w = findWindow(element);
        if (w)
            w->hiddenMark.reset();
        // This bypasses refusals and the write log: clearing succeeds for an existing window even
        // if it had no mark.
        errors.push_back(w ? AXError::success : AXError::invalidUIElement);
    }
    return errors;
}

std::vector<bool> FakeWindowSystem::withdrawMinimizes(const std::vector<WindowElement>& elements) {
    std::lock_guard lock(mutex_);
    std::vector<bool> settled;
    for (const auto element : elements) {
        FakeWindow* w = findWindow(element);
        // True only for a window that exists, is shown and has no minimise waiting. A pending
        // request is not cancelled here, and its mark stays with it.
        const bool shown = w && !w->minimizePending && !w->minimized;
        if (shown)
            w->hiddenMark.reset();
        settled.push_back(shown);
    }
    return settled;
}

void FakeWindowSystem::finishSlowMinimizes() {
    std::lock_guard lock(mutex_);
    for (auto& w : windows_) {
        // No write is logged now, because setMinimizedEach logged the request when it was taken.
        // Refusals set since then have no effect either.
        if (w.minimizePending) {
            w.minimizePending = false;
            w.minimized = true;
            if (activeWindow_ == w.element)
                activeWindow_.reset();
        }
    }
}

AXError FakeWindowSystem::leaveFullScreen(WindowElement element) {
    std::lock_guard lock(mutex_);
    const AXError result = recordWrite(FakeOperation::leaveFullScreen, element, std::nullopt);
    if (result == AXError::success) {
        // Only the flag changes; the frame, stacking order and active window stay as they were.
        findWindow(element)->fullScreen = false;
    }
    return result;
}

}  // namespace vormelo
