#include "access/x11/X11ScanAssembly.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace vormelo::x11 {

namespace {

bool countsAsFrame(const std::optional<Rect>& frame) {
    return frame && std::isfinite(frame->x) && std::isfinite(frame->y) &&
           std::isfinite(frame->width) && std::isfinite(frame->height) &&
           frame->width > smallestScannedWidth && frame->height > smallestScannedHeight;
}

// The window step: one window of `application`, with its previous snapshot if it is a known one.
void scanWindow(const ScanApplication& application, WindowElement element,
                const WindowSnapshot* previous, const std::map<WindowElement, WindowFacts>& facts,
                ScanResult& result) {
    const auto found = facts.find(element);
    WindowFacts unread;
    unread.late = true;
    unread.titleLate = true;
    const WindowFacts& read = found != facts.end() ? found->second : unread;

    const bool frameCounts = countsAsFrame(read.frame);
    std::string title = read.title.value_or(previous ? previous->title : std::string());
    const Size minimumSize = read.minimumSize.value_or(previous ? previous->minimumSize : Size{});
    const bool fullScreen = read.fullScreen.value_or(previous ? previous->fullScreen : false);

    if (read.invalid) {
        result.invalidElements.push_back(element);
        return;
    }
    if (read.late) {
        result.failedPIDs.insert(application.pid);
    }
    if (previous == nullptr && read.titleLate) {
        return;
    }
    if (!read.minimized) {
        result.failedPIDs.insert(application.pid);
        return;
    }
    Rect chosenFrame;
    if (frameCounts) {
        chosenFrame = *read.frame;
    } else if (previous != nullptr) {
        chosenFrame = previous->frame;
    } else {
        result.failedPIDs.insert(application.pid);
        return;
    }
    // What a window manager allows a window depends on its state: a minimised window may not
    // list "minimise" (Blackbox lists only "close"), and is still one to give back.
    if (previous == nullptr && !read.standard) {
        return;
    }
    // A window the window manager will not minimise is left out, also one known before: the
    // window manager may have shown only now that it refuses (X11WindowManagerExperience). A known
    // window read in part keeps its place.
    if (!read.minimizable && !*read.minimized && (previous == nullptr || !read.late)) {
        result.unminimizableApplications.insert(application.appName);
        return;
    }
    WindowSnapshot snapshot;
    snapshot.element = element;
    snapshot.pid = application.pid;
    snapshot.appName = application.appName;
    snapshot.bundleID = application.bundleID;
    snapshot.launchDate = application.launchDate;
    snapshot.title = std::move(title);
    snapshot.frame = chosenFrame;
    snapshot.minimumSize = minimumSize;
    snapshot.minimized = *read.minimized;
    snapshot.fullScreen = fullScreen;
    snapshot.canResize = read.resizable && read.movable;
    if (snapshot.minimized && previous != nullptr) {
        snapshot.canResize = previous->canResize;
    }
    snapshot.hiddenMark = read.late && previous != nullptr ? previous->hiddenMark : read.hiddenMark;
    result.windows.push_back(std::move(snapshot));
}

}  // namespace

ScanResult assembleScan(const std::vector<ScanApplication>& applications,
                        const std::vector<WindowSnapshot>& known,
                        const std::map<WindowElement, WindowFacts>& facts, bool authorizedAfter) {
    ScanResult result;
    std::set<std::int32_t> read;
    std::map<std::int32_t, std::vector<const WindowSnapshot*>> knownOf;
    for (const auto& snapshot : known) {
        knownOf[snapshot.pid].push_back(&snapshot);
    }
    const std::vector<const WindowSnapshot*> none;
    for (const auto& application : applications) {
        // Known snapshots of this process identifier: this process's own, or those of an earlier
        // process that had the same identifier (a different launch date).
        const auto samePid = knownOf.find(application.pid);
        std::vector<const WindowSnapshot*> matching;
        for (const auto* candidate : samePid != knownOf.end() ? samePid->second : none) {
            const auto& snapshot = *candidate;
            if (snapshot.launchDate && application.launchDate &&
                *snapshot.launchDate == *application.launchDate) {
                matching.push_back(&snapshot);
            } else if (!snapshot.launchDate && !application.launchDate) {
                if (application.pseudo) {
                    matching.push_back(&snapshot);
                }
            } else {
                result.invalidElements.push_back(snapshot.element);
            }
        }
        if (application.gone) {
            for (const auto* snapshot : matching) {
                result.invalidElements.push_back(snapshot->element);
            }
            continue;
        }
        std::vector<WindowElement> elements;
        if (application.windowListRead) {
            read.insert(application.pid);
            elements = application.windows;
        } else {
            result.failedPIDs.insert(application.pid);
        }
        // The first known snapshot of each window, looked up once: an application may own
        // hundreds of windows.
        std::map<WindowElement, const WindowSnapshot*> previousOf;
        for (const auto* snapshot : matching) {
            previousOf.try_emplace(snapshot->element, snapshot);
        }
        // Windows that left the list are read again, so that they come back invalid or found.
        std::set<WindowElement> listed(elements.begin(), elements.end());
        for (const auto* snapshot : matching) {
            if (listed.insert(snapshot->element).second) {
                elements.push_back(snapshot->element);
            }
        }
        for (const auto element : elements) {
            const auto previous = previousOf.find(element);
            scanWindow(application, element,
                       previous != previousOf.end() ? previous->second : nullptr, facts, result);
        }
    }
    if (authorizedAfter) {
        for (const auto pid : read) {
            if (!result.failedPIDs.contains(pid)) {
                result.successfulPIDs.insert(pid);
            }
        }
    }
    result.authorized = authorizedAfter;
    return result;
}

}  // namespace vormelo::x11
