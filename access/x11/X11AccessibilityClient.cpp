#include "access/x11/X11AccessibilityClient.h"

#include <signal.h>
#include <unistd.h>
#include <xcb/res.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <thread>

#include "access/x11/X11ApplicationIdentity.h"
#include "access/x11/X11ProcessInfo.h"
#include "access/x11/X11ScanAssembly.h"

namespace vormelo::x11 {

namespace {

// EWMH source indication: a pager or similar tool acting for the user.
constexpr std::uint32_t sourcePager = 2;
// EWMH _NET_WM_STATE actions.
constexpr std::uint32_t stateRemove = 0;
// ICCCM 4.1.4 IconicState.
constexpr std::uint32_t iconicState = 3;
constexpr std::uint32_t largestClientList = 65536;

bool contains(const std::vector<std::uint32_t>& list, std::uint32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

AXError codeFor(const RawReply& reply) {
    switch (reply.status) {
        case ReplyStatus::received:
            return AXError::success;
        case ReplyStatus::late:
            return AXError::cannotComplete;
        case ReplyStatus::lost:
            return AXError::apiDisabled;
        case ReplyStatus::failed:
            if (reply.windowGone()) {
                return AXError::invalidUIElement;
            }
            return reply.errorCode == XCB_VALUE ? AXError::illegalArgument : AXError::failure;
    }
    return AXError::failure;
}

Clock::time_point deadlineIn(std::chrono::milliseconds allowance) {
    return Clock::now() + allowance;
}

// The process is known not to exist (kill with signal 0 fails with "no such process").
bool processEnded(std::int32_t pid) {
    return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

// X-Resource QueryClientIds: the PIDs of the X clients that own `windows`, by client index.
std::map<std::uint32_t, std::int32_t> clientPids(const X11Connection& connection,
                                                 const std::vector<xcb_window_t>& windows,
                                                 ReplyCollector& collector) {
    std::map<std::uint32_t, std::int32_t> pids;
    if (windows.empty() || !connection.hasClientIds()) {
        return pids;
    }
    std::vector<xcb_res_client_id_spec_t> specs;
    for (const auto window : windows) {
        specs.push_back({window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID});
    }
    PendingReply pending(
        connection.raw(),
        xcb_res_query_client_ids(connection.raw(), static_cast<std::uint32_t>(specs.size()),
                                 specs.data())
            .sequence);
    const auto reply = collector.take(pending);
    if (!reply.received()) {
        return pids;
    }
    auto* ids = reply.as<xcb_res_query_client_ids_reply_t>();
    for (auto it = xcb_res_query_client_ids_ids_iterator(ids); it.rem > 0;
         xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
            xcb_res_client_id_value_value_length(it.data) >= 1) {
            const auto pid = *xcb_res_client_id_value_value(it.data);
            if (pid >= 1 && pid <= static_cast<std::uint32_t>(INT32_MAX)) {
                pids[connection.clientIndex(it.data->spec.client)] = static_cast<std::int32_t>(pid);
            }
        }
    }
    return pids;
}

}  // namespace

X11AccessibilityClient::X11AccessibilityClient(const char* display)
    : X11AccessibilityClient(X11Connection::open(display)) {}

X11AccessibilityClient::X11AccessibilityClient(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)), ownPid_(getpid()) {}

std::optional<std::vector<std::uint32_t>> X11AccessibilityClient::supportedHints(
    Clock::time_point deadline) {
    auto pending =
        connection_->getProperty(connection_->root(), connection_->atoms().netSupported, 4096);
    return atomList(pending.take(deadline));
}

bool X11AccessibilityClient::isTrusted() {
    return trustedHints().has_value();
}

std::optional<std::vector<std::uint32_t>> X11AccessibilityClient::trustedHints() {
    if (!connection_->alive()) {
        return std::nullopt;
    }
    const auto& atoms = connection_->atoms();
    const auto deadline = deadlineIn(operationDeadline);
    // A server that does not answer in time (another client holds it grabbed) has not said that
    // the window manager is gone: only an answer or a lost connection revokes access.
    const auto late = [](const RawReply& reply) { return reply.status == ReplyStatus::late; };
    const auto stillConnected = [&]() -> std::optional<std::vector<std::uint32_t>> {
        if (!connection_->alive()) {
            return std::nullopt;
        }
        return std::vector<std::uint32_t>{};
    };
    // EWMH: _NET_SUPPORTING_WM_CHECK on the root names a window that names itself the same way.
    auto check = connection_->getProperty(connection_->root(), atoms.netSupportingWmCheck, 1);
    auto supported = connection_->getProperty(connection_->root(), atoms.netSupported, 4096);
    const auto checkReply = check.take(deadline);
    if (late(checkReply)) {
        return stillConnected();
    }
    const auto checkWindow = decodeCardinal(propertyBytes(checkReply), XCB_ATOM_WINDOW);
    if (!checkWindow || *checkWindow == XCB_NONE) {
        return std::nullopt;
    }
    auto self = connection_->getProperty(*checkWindow, atoms.netSupportingWmCheck, 1);
    const auto supportedReply = supported.take(deadline);
    const auto selfReply = self.take(deadline);
    if (late(supportedReply) || late(selfReply)) {
        return stillConnected();
    }
    const auto hints = atomList(supportedReply);
    const auto selfWindow = decodeCardinal(propertyBytes(selfReply), XCB_ATOM_WINDOW);
    if (selfWindow != checkWindow || !hints || !contains(*hints, atoms.netClientList)) {
        return std::nullopt;
    }
    return hints;
}

ScanResult X11AccessibilityClient::scan(const std::vector<WindowSnapshot>& known) {
    const auto hints = trustedHints();
    if (!hints) {
        ScanResult result;
        for (const auto& snapshot : known) {
            result.failedPIDs.insert(snapshot.pid);
        }
        result.authorized = false;
        return result;
    }
    ReplyCollector collector(scanReplyDeadline);
    auto listRequest = connection_->getProperty(
        connection_->root(), connection_->atoms().netClientList, largestClientList);
    const auto listReply = collector.take(listRequest);
    const auto listBytes = propertyBytes(listReply);
    std::optional<std::vector<std::uint32_t>> clientList;
    if (listReply.received()) {
        clientList = listBytes.exists() ? decodeCardinals(listBytes, XCB_ATOM_WINDOW)
                                        : std::vector<std::uint32_t>{};
    }
    const bool listRead = clientList.has_value();
    const auto clients = clientList.value_or(std::vector<std::uint32_t>{});

    // Every request of every window goes out before the first reply is read.
    std::vector<xcb_window_t> windows(clients.begin(), clients.end());
    for (const auto& snapshot : known) {
        if (!contains(windows, snapshot.element.window)) {
            windows.push_back(snapshot.element.window);
        }
    }
    const bool hiddenStateSupported = contains(*hints, connection_->atoms().netWmStateHidden);
    std::vector<WindowRequests> requests;
    requests.reserve(windows.size());
    for (const auto window : windows) {
        requests.push_back(WindowRequests::send(*connection_, window));
    }
    std::map<WindowElement, WindowFacts> facts;
    for (auto& request : requests) {
        auto read = request.collect(*connection_, collector, hiddenStateSupported);
        facts[WindowElement{read.window}] = std::move(read);
    }

    // Windows that do not publish _NET_WM_PID: ask the server which process opened them.
    std::vector<xcb_window_t> withoutPid;
    for (const auto window : clients) {
        const auto& read = facts[WindowElement{window}];
        if (!read.pid && !read.invalid && !read.late) {
            withoutPid.push_back(window);
        }
    }
    const auto resourcePids = clientPids(*connection_, withoutPid, collector);

    // A known window that left the client list and is neither Normal nor Iconic is no longer
    // managed: for the caller it is gone.
    for (const auto& snapshot : known) {
        auto& read = facts[snapshot.element];
        if (!contains(clients, snapshot.element.window) && listRead && !read.late &&
            (!read.wmState || *read.wmState == WmState::withdrawn)) {
            read.invalid = true;
        }
    }

    // Applications in the order their first window appears in the client list.
    std::vector<ScanApplication> applications;
    std::map<std::int32_t, std::size_t> applicationIndex;
    std::map<std::int32_t, std::vector<const WindowFacts*>> windowsOf;
    const auto applicationFor = [&](std::int32_t pid) -> ScanApplication& {
        const auto [found, added] = applicationIndex.try_emplace(pid, applications.size());
        if (added) {
            applications.push_back(ScanApplication{});
            applications.back().pid = pid;
            applications.back().pseudo = pid < 0;
            applications.back().windowListRead = listRead;
        }
        return applications[found->second];
    };
    std::set<std::int32_t> knownPids;
    for (const auto& snapshot : known) {
        knownPids.insert(snapshot.pid);
    }
    for (const auto window : clients) {
        const auto& read = facts[WindowElement{window}];
        std::optional<std::int32_t> pid = read.pid;
        if (!pid) {
            const auto index = connection_->clientIndex(window);
            const auto resource = resourcePids.find(index);
            if (resource != resourcePids.end()) {
                pid = resource->second;
            } else if (!read.late && !read.invalid && index != 0) {
                pid = -static_cast<std::int32_t>(index);
            }
        }
        if (!pid || *pid == ownPid_) {
            continue;
        }
        applicationFor(*pid).windows.push_back(WindowElement{window});
        windowsOf[*pid].push_back(&read);
    }
    // Regular applications own a normal window; others are kept only when the caller knows them.
    std::erase_if(applications, [&](const ScanApplication& application) {
        const auto& owned = windowsOf[application.pid];
        const bool regular = std::any_of(owned.begin(), owned.end(),
                                         [](const WindowFacts* w) { return w->standard; });
        return !regular && !knownPids.contains(application.pid);
    });
    for (const auto& snapshot : known) {
        if (snapshot.pid == ownPid_ || windowsOf.contains(snapshot.pid)) {
            continue;
        }
        windowsOf[snapshot.pid];
        ScanApplication application;
        application.pid = snapshot.pid;
        application.pseudo = snapshot.pid < 0;
        application.appName = snapshot.appName;
        application.bundleID = snapshot.bundleID;
        application.windowListRead = listRead;
        // No window of it is managed any more: it has gone when its process (or, for a
        // pseudo-application, its X client) has.
        application.gone = snapshot.pid < 0 || snapshot.pid == 0 || processEnded(snapshot.pid);
        applications.push_back(std::move(application));
    }
    for (auto& application : applications) {
        if (application.pid > 0) {
            application.launchDate = processStartDate(application.pid);
        }
        const auto& owned = windowsOf[application.pid];
        if (!owned.empty()) {
            const auto identity = identifyApplication(owned, application.pid, desktopEntries_);
            application.appName = identity.appName;
            application.bundleID = identity.bundleID;
        }
    }
    return assembleScan(applications, known, facts, isTrusted());
}

std::optional<WindowFacts> X11AccessibilityClient::readWindow(xcb_window_t window,
                                                              std::chrono::milliseconds deadline) {
    if (!connection_->alive()) {
        return std::nullopt;
    }
    ReplyCollector collector(deadline);
    auto supported =
        connection_->getProperty(connection_->root(), connection_->atoms().netSupported, 4096);
    auto requests = WindowRequests::send(*connection_, window);
    const auto hints = atomList(collector.take(supported));
    auto facts = requests.collect(*connection_, collector,
                                  hints && contains(*hints, connection_->atoms().netWmStateHidden));
    if (facts.invalid || facts.late) {
        return std::nullopt;
    }
    return facts;
}

std::optional<AXError> X11AccessibilityClient::checkWindow(xcb_window_t window) {
    if (!connection_->alive()) {
        return AXError::apiDisabled;
    }
    PendingReply geometry(connection_->raw(),
                          xcb_get_geometry(connection_->raw(), window).sequence);
    const auto reply = geometry.take(deadlineIn(operationDeadline));
    if (reply.received()) {
        return std::nullopt;
    }
    return codeFor(reply);
}

template <typename Condition>
bool X11AccessibilityClient::settle(xcb_window_t window, Condition condition) {
    const auto end = deadlineIn(settleDeadline);
    while (true) {
        const auto facts = readWindow(window, operationDeadline);
        if (facts && condition(*facts)) {
            return true;
        }
        if (!facts || Clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::optional<bool> X11AccessibilityClient::minimizedState(WindowElement element) {
    const auto facts = readWindow(element.window, operationDeadline);
    return facts ? facts->minimized : std::nullopt;
}

std::optional<bool> X11AccessibilityClient::fullScreenState(WindowElement element) {
    const auto facts = readWindow(element.window, operationDeadline);
    return facts ? facts->fullScreen : std::nullopt;
}

std::optional<bool> X11AccessibilityClient::frontmostFullScreenState() {
    if (!connection_->alive()) {
        return std::nullopt;
    }
    const auto deadline = deadlineIn(fullScreenProbeDeadline);
    auto activeRequest =
        connection_->getProperty(connection_->root(), connection_->atoms().netActiveWindow, 1);
    const auto activeReply = activeRequest.take(deadline);
    if (!activeReply.received()) {
        return std::nullopt;
    }
    const auto activeBytes = propertyBytes(activeReply);
    const auto active = decodeCardinal(activeBytes, XCB_ATOM_WINDOW);
    if (!activeBytes.exists() || (active && *active == XCB_NONE)) {
        return false;  // no active window, so nothing in full screen
    }
    if (!active) {
        return std::nullopt;
    }
    auto stateRequest = connection_->getProperty(*active, connection_->atoms().netWmState, 64);
    const auto stateReply = stateRequest.take(deadline);
    if (stateReply.windowGone()) {
        return false;  // the active window has just gone: there is none
    }
    const auto states = atomList(stateReply);
    if (!states) {
        return std::nullopt;
    }
    return contains(*states, connection_->atoms().netWmStateFullscreen);
}

std::optional<Rect> X11AccessibilityClient::frame(WindowElement element) {
    const auto facts = readWindow(element.window, operationDeadline);
    return facts ? facts->frame : std::nullopt;
}

// The accessibility interface writes size, position and size again and reports the first
// refusal that matters. Here one _NET_MOVERESIZE_WINDOW carries all four numbers, so the rule
// becomes: a request the server refuses, or a window that is gone, gives its code; the window
// manager adjusting the size afterwards (resize increments, minimum sizes, the screen's edges) is
// an accepted write, as a second size write that an application refuses is.
AXError X11AccessibilityClient::move(WindowElement element, const Rect& rect) {
    constexpr double largest = 32767;
    if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
        !std::isfinite(rect.height) || rect.width < 1 || rect.height < 1 ||
        std::abs(rect.x) > largest || std::abs(rect.y) > largest || rect.width > largest ||
        rect.height > largest) {
        return AXError::illegalArgument;
    }
    if (!connection_->alive()) {
        return AXError::apiDisabled;
    }
    const auto& atoms = connection_->atoms();
    auto facts = readWindow(element.window, operationDeadline);
    if (!facts) {
        return checkWindow(element.window).value_or(AXError::cannotComplete);
    }
    // A maximised window ignores moves: it leaves the maximised state first (its decorations may
    // change with it, so the facts are read again).
    if (facts->maximized) {
        const auto sent =
            connection_->sendRootMessage(element.window, atoms.netWmState,
                                         {stateRemove, atoms.netWmStateMaximizedVert,
                                          atoms.netWmStateMaximizedHorz, sourcePager, 0},
                                         deadlineIn(operationDeadline));
        if (!sent.received()) {
            return codeFor(sent);
        }
        settle(element.window, [](const WindowFacts& f) { return !f.maximized; });
        facts = readWindow(element.window, operationDeadline);
        if (!facts) {
            return checkWindow(element.window).value_or(AXError::cannotComplete);
        }
    }
    const auto supported = supportedHints(deadlineIn(operationDeadline));
    const bool moveResizeMessage = supported && contains(*supported, atoms.netMoveResizeWindow);
    const Rect target{std::round(rect.x), std::round(rect.y), rect.width, rect.height};
    // Decorations can change a little after a state change (openbox draws no borders around a
    // maximised window): when they differ once the window manager has acted, ask again with
    // the new ones.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto extents = facts->extents;
        const auto before = facts->frame;
        const auto sent = requestOuterFrame(element.window, target, extents, moveResizeMessage);
        if (!sent.received()) {
            return codeFor(sent);
        }
        // The window manager carries the request out on its own time; wait (briefly) until the
        // frame has changed so that a read right after sees the result.
        if (before != target) {
            settle(element.window, [&](const WindowFacts& f) { return f.frame != before; });
        }
        facts = readWindow(element.window, operationDeadline);
        if (!facts) {
            return checkWindow(element.window).value_or(AXError::cannotComplete);
        }
        if (facts->extents == extents) {
            break;
        }
    }
    return AXError::success;
}

RawReply X11AccessibilityClient::requestOuterFrame(xcb_window_t window, const Rect& target,
                                                   const FrameExtents& extents,
                                                   bool moveResizeMessage) {
    const auto clientWidth = std::max(1.0, std::round(target.width - extents.left - extents.right));
    const auto clientHeight =
        std::max(1.0, std::round(target.height - extents.top - extents.bottom));
    const auto x = static_cast<std::int32_t>(target.x);
    const auto y = static_cast<std::int32_t>(target.y);
    if (moveResizeMessage) {
        // EWMH _NET_MOVERESIZE_WINDOW with NorthWest gravity given explicitly: x and y are then
        // the outer frame's top left, whatever gravity the client asked for itself.
        constexpr std::uint32_t northWest = 1;
        constexpr std::uint32_t allFields = 0xF00;  // x, y, width, height present
        return connection_->sendRootMessage(
            window, connection_->atoms().netMoveResizeWindow,
            {northWest | allFields | (sourcePager << 12), static_cast<std::uint32_t>(x),
             static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(clientWidth),
             static_cast<std::uint32_t>(clientHeight)},
            deadlineIn(operationDeadline));
    }
    // ICCCM 4.1.5: a configure request, which the window manager applies with the client's own
    // gravity.
    const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                    static_cast<std::uint32_t>(clientWidth),
                                    static_cast<std::uint32_t>(clientHeight)};
    const auto cookie =
        xcb_configure_window_checked(connection_->raw(), window,
                                     XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                     values);
    return checkRequest(connection_->raw(), cookie, deadlineIn(operationDeadline));
}

AXError X11AccessibilityClient::activate(const WindowSnapshot& window) {
    if (const auto problem = checkWindow(window.element.window)) {
        return *problem;
    }
    const auto& atoms = connection_->atoms();
    const auto supported = supportedHints(deadlineIn(operationDeadline));
    if (!supported || !contains(*supported, atoms.netActiveWindow)) {
        return AXError::notImplemented;
    }
    // EWMH _NET_ACTIVE_WINDOW: the window manager raises, focuses and, if needed, restores it.
    const auto sent = connection_->sendRootMessage(window.element.window, atoms.netActiveWindow,
                                                   {sourcePager, XCB_CURRENT_TIME, 0, 0, 0},
                                                   deadlineIn(operationDeadline));
    if (!sent.received()) {
        return codeFor(sent);
    }
    if (contains(*supported, atoms.netRestackWindow)) {
        // EWMH _NET_RESTACK_WINDOW: above all its siblings.
        const auto raised = connection_->sendRootMessage(
            window.element.window, atoms.netRestackWindow,
            {sourcePager, XCB_NONE, XCB_STACK_MODE_ABOVE, 0, 0}, deadlineIn(operationDeadline));
        if (!raised.received()) {
            return codeFor(raised);
        }
    }
    const auto end = deadlineIn(settleDeadline);
    while (Clock::now() < end) {
        auto active = connection_->getProperty(connection_->root(), atoms.netActiveWindow, 1);
        const auto current = decodeCardinal(
            propertyBytes(active.take(deadlineIn(operationDeadline))), XCB_ATOM_WINDOW);
        if (current == window.element.window) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return checkWindow(window.element.window).value_or(AXError::success);
}

std::optional<WindowElement> X11AccessibilityClient::windowAt(Point point) {
    if (!connection_->alive() || !std::isfinite(point.x) || !std::isfinite(point.y)) {
        return std::nullopt;
    }
    const auto& atoms = connection_->atoms();
    const auto deadline = deadlineIn(operationDeadline);
    auto stackingRequest = connection_->getProperty(connection_->root(),
                                                    atoms.netClientListStacking, largestClientList);
    const auto stacking =
        decodeCardinals(propertyBytes(stackingRequest.take(deadline)), XCB_ATOM_WINDOW);
    if (!stacking) {
        return std::nullopt;
    }
    struct Candidate {
        xcb_window_t window;
        PendingReply attributes, geometry, position, extents, pid;
    };
    xcb_connection_t* c = connection_->raw();
    std::vector<Candidate> candidates;
    candidates.reserve(stacking->size());
    for (const auto window : *stacking) {
        candidates.push_back(
            {window, PendingReply(c, xcb_get_window_attributes(c, window).sequence),
             PendingReply(c, xcb_get_geometry(c, window).sequence),
             PendingReply(c,
                          xcb_translate_coordinates(c, window, connection_->root(), 0, 0).sequence),
             connection_->getProperty(window, atoms.netFrameExtents, 4),
             connection_->getProperty(window, atoms.netWmPid, 1)});
    }
    // _NET_CLIENT_LIST_STACKING runs bottom to top: the first hit from the end is the topmost.
    for (auto candidate = candidates.rbegin(); candidate != candidates.rend(); ++candidate) {
        const auto attributes = candidate->attributes.take(deadline);
        const auto geometry = candidate->geometry.take(deadline);
        const auto position = candidate->position.take(deadline);
        if (!attributes.received() || !geometry.received() || !position.received() ||
            attributes.as<xcb_get_window_attributes_reply_t>()->map_state !=
                XCB_MAP_STATE_VIEWABLE) {
            continue;
        }
        const auto extents =
            decodeFrameExtents(propertyBytes(candidate->extents.take(deadline)), XCB_ATOM_CARDINAL)
                .value_or(FrameExtents{});
        const auto* size = geometry.as<xcb_get_geometry_reply_t>();
        const auto* origin = position.as<xcb_translate_coordinates_reply_t>();
        const Rect outer{origin->dst_x - extents.left, origin->dst_y - extents.top,
                         size->width + extents.left + extents.right,
                         size->height + extents.top + extents.bottom};
        if (point.x < outer.minX() || point.x >= outer.maxX() || point.y < outer.minY() ||
            point.y >= outer.maxY()) {
            continue;
        }
        // Our own window on top: the point is on Vormelo, not on a window it manages.
        const auto pid =
            decodeCardinal(propertyBytes(candidate->pid.take(deadline)), XCB_ATOM_CARDINAL);
        if (pid && static_cast<pid_t>(*pid) == ownPid_) {
            return std::nullopt;
        }
        return WindowElement{candidate->window};
    }
    return std::nullopt;
}

AXError X11AccessibilityClient::setMinimized(WindowElement element, bool minimized) {
    const auto facts = readWindow(element.window, operationDeadline);
    if (!facts) {
        return checkWindow(element.window).value_or(AXError::cannotComplete);
    }
    if (facts->minimized == minimized) {
        return AXError::success;
    }
    RawReply sent;
    if (minimized) {
        if (!facts->minimizable) {
            return AXError::attributeUnsupported;
        }
        // ICCCM 4.1.4: iconify with WM_CHANGE_STATE.
        sent =
            connection_->sendRootMessage(element.window, connection_->atoms().wmChangeState,
                                         {iconicState, 0, 0, 0, 0}, deadlineIn(operationDeadline));
    } else {
        // ICCCM 4.1.4: Iconic -> Normal by mapping the window; the window manager restores it.
        sent = checkRequest(connection_->raw(),
                            xcb_map_window_checked(connection_->raw(), element.window),
                            deadlineIn(operationDeadline));
    }
    if (!sent.received()) {
        return codeFor(sent);
    }
    const bool done =
        settle(element.window, [&](const WindowFacts& f) { return f.minimized == minimized; });
    if (!done) {
        return checkWindow(element.window).value_or(AXError::cannotComplete);
    }
    return AXError::success;
}

AXError X11AccessibilityClient::leaveFullScreen(WindowElement element) {
    const auto facts = readWindow(element.window, operationDeadline);
    if (!facts) {
        return checkWindow(element.window).value_or(AXError::cannotComplete);
    }
    if (facts->fullScreen == false) {
        return AXError::success;
    }
    const auto& atoms = connection_->atoms();
    const auto sent =
        connection_->sendRootMessage(element.window, atoms.netWmState,
                                     {stateRemove, atoms.netWmStateFullscreen, 0, sourcePager, 0},
                                     deadlineIn(operationDeadline));
    if (!sent.received()) {
        return codeFor(sent);
    }
    if (!settle(element.window, [](const WindowFacts& f) { return f.fullScreen == false; })) {
        return checkWindow(element.window).value_or(AXError::cannotComplete);
    }
    return AXError::success;
}

bool X11AccessibilityClient::isMovable(WindowElement element) {
    const auto facts = readWindow(element.window, operationDeadline);
    return facts && facts->movable && facts->resizable;
}

}  // namespace vormelo::x11
