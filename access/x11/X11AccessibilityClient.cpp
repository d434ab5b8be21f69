/*
 * Reads windows and applications from an X server and its window manager. A scan checks that a
 * window manager is there, narrows its client list to managed windows, reuses cached facts where
 * nothing changed, groups the windows by process and hands them to assembleScan; scans run one at
 * a time under scanMutex_. Smaller queries go through readWindow and readWindows, which share the
 * same request and collect steps. Requests are sent in batches before their replies are read, and
 * a late reply is kept apart from a window that is gone.
 */
#include "access/x11/X11AccessibilityClient.h"

#include <signal.h>
#include <unistd.h>
#include <xcb/res.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "access/x11/X11ApplicationIdentity.h"
#include "access/x11/X11ClientPids.h"
#include "access/x11/X11ClientSupport.h"
#include "access/x11/X11ManagedClients.h"
#include "access/x11/X11ProcessInfo.h"
#include "access/x11/X11ScanAssembly.h"
#include "access/x11/X11UnpublishedFrames.h"

namespace vormelo::x11 {

using namespace support;

namespace {

// The process is known not to exist (kill with signal 0 fails with "no such process").
bool processEnded(std::int32_t pid) {
    // Signal 0 delivers nothing and only checks the target. The test for a positive PID matters
    // because kill takes 0 and negative numbers as process groups. A process of another user fails
    // with EPERM instead, and so counts as running.
    return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

// A scan that stopped early (quitting): no application answered, so the caller keeps what it
// knows.
ScanResult unanswered(const std::vector<WindowSnapshot>& known) {
    ScanResult result;
    for (const auto& snapshot : known) {
        result.failedPIDs.insert(snapshot.pid);
    }
    // The stop comes after the window manager passed its check, so access is not reported as lost.
    result.authorized = true;
    return result;
}

// X-Resource QueryClientIds: the PIDs of the X clients that own `windows`, by client index.
std::map<std::uint32_t, std::int32_t> clientPids(const X11Connection& connection,
                                                 const std::vector<xcb_window_t>& windows,
                                                 ReplyCollector& collector) {
    // Stays empty when there is nothing to ask, when the server cannot tell client ids, or when
    // the reply fails. The scan then falls back to pseudo-applications for these windows.
    std::map<std::uint32_t, std::int32_t> pids;
    if (windows.empty() || !connection.hasClientIds()) {
        return pids;
    }
    std::vector<xcb_res_client_id_spec_t> specs;
    for (const auto window : windows) {
        // Any window id names its client here, because X resource ids carry the client that
        // created them.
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
    for (const auto& [client, pid] :
         localClientPids(reply.as<xcb_res_query_client_ids_reply_t>())) {
        // Keyed by client index rather than by the id in the answer, so that the scan can find the
        // PID from any window of the same client.
        pids[connection.clientIndex(client)] = pid;
    }
    return pids;
}

}  // namespace

X11AccessibilityClient::X11AccessibilityClient(const char* display)
    : X11AccessibilityClient(X11Connection::open(display)) {}

// The other members are built from connection_, not from the parameter, which has been moved from
// by then. connection_ therefore has to be declared before them in the class, as members are
// initialised in the order of their declaration.
X11AccessibilityClient::X11AccessibilityClient(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)),
      scanCache_(connection_->displayName()),
      ownPid_(getpid()),
      serverTime_(connection_->displayName()) {}

std::optional<std::vector<std::uint32_t>> X11AccessibilityClient::supportedHints(
    Clock::time_point deadline) {
    auto pending =
        connection_->getProperty(connection_->root(), connection_->atoms().netSupported, 4096);
    return atomList(pending.take(deadline));
}

// Only sends the two requests. windowManagerFacts takes the replies later, so callers can send
// window requests in between and save a round trip.
X11AccessibilityClient::DesktopRequests X11AccessibilityClient::requestDesktops() {
    const auto& atoms = connection_->atoms();
    return {connection_->getProperty(connection_->root(), atoms.netCurrentDesktop, 1),
            connection_->getProperty(connection_->root(), atoms.netNumberOfDesktops, 1)};
}

WindowManagerFacts X11AccessibilityClient::windowManagerFacts(ReplyCollector& collector,
                                                              DesktopRequests& desktops) {
    const auto cardinal = [&](PendingReply& request) {
        return decodeCardinal(propertyBytes(collector.take(request)), XCB_ATOM_CARDINAL);
    };
    // Each value stays empty when its property is missing or has another type. The third fact is
    // not asked of the server: it comes from what earlier requests to this window manager taught.
    const auto current = cardinal(desktops.current);
    const auto count = cardinal(desktops.count);
    return {current, count, experience_.mayMinimizeUnlisted()};
}

std::optional<WindowElement> X11AccessibilityClient::activeWindow() {
    if (!connection_->alive()) {
        return std::nullopt;
    }
    auto pending =
        connection_->getProperty(connection_->root(), connection_->atoms().netActiveWindow, 1);
    const auto window =
        decodeCardinal(propertyBytes(pending.take(deadlineIn(operationDeadline))), XCB_ATOM_WINDOW);
    // EWMH has the window manager write None here when no window is active, so a zero is an
    // answer, but names no window.
    if (!window || *window == XCB_NONE) {
        return std::nullopt;
    }
    return WindowElement{*window};
}

void X11AccessibilityClient::limitWaits(std::optional<std::chrono::milliseconds> budget) {
    // The budget becomes a point in time here: it runs from this call and is not renewed for each
    // wait. No budget lifts the limit.
    waits_.limitTo(budget ? std::optional(deadlineIn(*budget)) : std::nullopt);
}

void X11AccessibilityClient::interruptWaits() {
    waits_.interrupt();
}

void X11AccessibilityClient::resumeWaits() {
    waits_.resume();
}

bool X11AccessibilityClient::waitsInterrupted() const {
    return waits_.interrupted();
}

bool X11AccessibilityClient::isTrusted() {
    return trustedHints().has_value();
}

// Returns the hints the window manager supports, or nothing when access is to be treated as
// withdrawn. An empty list is a third answer: the connection stands, but a reply came too late to
// tell. isTrusted and scan look only at whether there is a value, so a slow server does not revoke
// access. All replies share one deadline.
std::optional<std::vector<std::uint32_t>> X11AccessibilityClient::trustedHints() {
    if (!connection_->alive()) {
        return std::nullopt;
    }
    const auto& atoms = connection_->atoms();
    const auto deadline = deadlineIn(operationDeadline);
    // A server that does not answer in time (another client holds it grabbed) has not said that
    // the window manager is gone: only an answer or a lost connection revokes access.
    const auto late = [](const RawReply& reply) { return reply.status == ReplyStatus::late; };
    // The connection may have broken during the wait, so a late reply alone is not taken as proof
    // that it stands.
    const auto stillConnected = [&]() -> std::optional<std::vector<std::uint32_t>> {
        if (!connection_->alive()) {
            return std::nullopt;
        }
        return std::vector<std::uint32_t>{};
    };
    // EWMH: _NET_SUPPORTING_WM_CHECK on the root names a window that names itself the same way.
    auto check = connection_->getProperty(connection_->root(), atoms.netSupportingWmCheck, 1);
    // Sent together with the check request, as neither depends on the other. The request to the
    // check window has to wait for the first reply, which names that window.
    auto supported = connection_->getProperty(connection_->root(), atoms.netSupported, 4096);
    const auto checkReply = check.take(deadline);
    if (late(checkReply)) {
        return stillConnected();
    }
    const auto checkWindow = decodeCardinal(propertyBytes(checkReply), XCB_ATOM_WINDOW);
    if (!checkWindow || *checkWindow == XCB_NONE) {
        return std::nullopt;
    }
    // The root property can outlive the window manager that wrote it. The window it names must
    // still exist and point to itself, which a leftover id does not.
    auto self = connection_->getProperty(*checkWindow, atoms.netSupportingWmCheck, 1);
    const auto supportedReply = supported.take(deadline);
    const auto selfReply = self.take(deadline);
    if (late(supportedReply) || late(selfReply)) {
        return stillConnected();
    }
    const auto hints = atomList(supportedReply);
    const auto selfWindow = decodeCardinal(propertyBytes(selfReply), XCB_ATOM_WINDOW);
    // checkWindow holds a value here, so a missing self reference also fails the comparison.
    // Support for _NET_CLIENT_LIST is required because a scan starts from that list.
    if (selfWindow != checkWindow || !hints || !contains(*hints, atoms.netClientList)) {
        return std::nullopt;
    }
    // Reached only with complete answers: a late reply returns earlier and leaves what was learnt
    // untouched. A check window with another id means another window manager, for which nothing
    // has been tried yet.
    experience_.windowManagerIs(*checkWindow);
    return hints;
}

void X11AccessibilityClient::setIncrementalScan(bool incremental) {
    // A change of settings waits for a running scan, so that the cache does not change its rules
    // halfway through.
    const std::lock_guard scanning(scanMutex_);
    scanCache_.setIncremental(incremental);
}

void X11AccessibilityClient::setFullReadInterval(
    std::optional<std::chrono::milliseconds> interval) {
    const std::lock_guard scanning(scanMutex_);
    scanCache_.setFullReadInterval(interval);
}

ScanResult X11AccessibilityClient::scan(const std::vector<WindowSnapshot>& known) {
    // The scan cache follows one scan at a time.
    const std::lock_guard scanning(scanMutex_);
    const auto hints = trustedHints();
    if (!hints) {
        // Without access, the known applications are reported as not answering rather than as
        // gone, so their windows are not taken for closed.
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
    auto desktops = requestDesktops();
    const auto listReply = collector.take(listRequest);
    const auto listBytes = propertyBytes(listReply);
    std::optional<std::vector<std::uint32_t>> clientList;
    // A missing property is an empty list that was read; a failed reply or a value of another type
    // leaves the list unread. The difference decides below whether a window's absence from the
    // list means anything.
    if (listReply.received()) {
        clientList = listBytes.exists() ? decodeCardinals(listBytes, XCB_ATOM_WINDOW)
                                        : std::vector<std::uint32_t>{};
    }
    const bool listRead = clientList.has_value();
    const auto manager = windowManagerFacts(collector, desktops);
    if (waits_.interrupted()) {
        return unanswered(known);
    }
    // Any client may write the list: only distinct windows that the window manager manages are
    // read in full. A window with no change since its last complete read (X11ScanCache) is
    // still managed, and only its frame is read again, if it or its frame moved.
    std::vector<std::uint32_t> clients;
    std::map<xcb_window_t, WindowFacts> unchanged;
    if (clientList) {
        const auto candidates = distinctClients(*clientList, connection_->root());
        // One entry for each candidate, in the same order; null means that the window has to be
        // checked and read again.
        const auto earlier = scanCache_.begin(candidates, manager);
        // Stays true only if every candidate has cached facts and a current frame; the loop stops
        // at the first that does not. An empty list leaves it true.
        bool windowsUnchanged = true;
        for (std::size_t i = 0; i < candidates.size() && windowsUnchanged; ++i) {
            windowsUnchanged = earlier[i] != nullptr && scanCache_.frameCurrent(candidates[i]);
        }
        // Passed on so that a kept answer can have its applications described again without their
        // windows being read.
        const auto describe = [this](ScanApplication& application,
                                     const std::vector<const WindowFacts*>& owned) {
            describeApplication(application, owned);
        };
        if (auto kept =
                quietScan_.answer(*clientList, manager, known, windowsUnchanged, describe)) {
            return std::move(*kept);
        }
        std::vector<xcb_window_t> unknown;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (!earlier[i]) {
                unknown.push_back(candidates[i]);
            }
        }
        const auto checks = checkClients(connection_->raw(), connection_->root(),
                                         connection_->atoms().wmState, unknown, collector);
        // Counts only the windows without cached facts, because `checks` has entries for those
        // alone. With candidates A (cached), B and C, checks[0] belongs to B and checks[1] to C.
        // Only a clear answer that a window is unmanaged drops it; in any other case it is read in
        // full.
        std::size_t checked = 0;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (earlier[i]) {
                clients.push_back(candidates[i]);
                unchanged.emplace(candidates[i], *earlier[i]);
            } else if (checks[checked++] != ClientCheck::unmanaged) {
                clients.push_back(candidates[i]);
            }
        }
    }
    // The checks may have been cut short, so nothing is concluded from them once waits are
    // interrupted.
    if (waits_.interrupted()) {
        return unanswered(known);
    }

    // Every request of every window goes out before the first reply is read.
    const std::set<xcb_window_t> managed(clients.begin(), clients.end());
    // The listed clients come first, then known windows that are not listed, each once: clients A,
    // B and known B, C, C give A, B, C. Known windows are read even when unlisted, because their
    // state decides below whether they are gone.
    std::vector<xcb_window_t> windows(clients.begin(), clients.end());
    std::set<xcb_window_t> listedOrKnown = managed;
    for (const auto& snapshot : known) {
        if (listedOrKnown.insert(snapshot.element.window).second) {
            windows.push_back(snapshot.element.window);
        }
    }
    // Runs parallel to `windows`. An empty entry means that nothing was asked, which both loops
    // below rely on.
    std::vector<std::optional<WindowRequests>> requests;
    requests.reserve(windows.size());
    for (const auto window : windows) {
        if (!unchanged.contains(window)) {
            requests.push_back(WindowRequests::send(*connection_, window));
        } else if (!scanCache_.frameCurrent(window)) {
            requests.push_back(WindowRequests::sendFrame(*connection_, window));
        } else {
            requests.emplace_back();  // nothing to ask: its last read holds
        }
    }
    std::vector<WindowFacts> reads;
    reads.reserve(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto earlier = unchanged.find(windows[i]);
        if (!requests[i]) {
            // Moving the cached facts out is fine because each window occurs once in `windows`,
            // and `unchanged` is not used after this loop.
            reads.push_back(std::move(earlier->second));
        } else if (earlier != unchanged.end()) {
            reads.push_back(requests[i]->collectFrame(collector, std::move(earlier->second)));
        } else {
            reads.push_back(requests[i]->collect(*connection_, collector, manager));
        }
    }
    // Works on the whole batch once all reads are in, and before the cache stores them, so that
    // the cache gets the measured frames too.
    measureUnpublishedFrames(*connection_, collector, reads);
    // A std::map keeps its entries in place as it grows, so the pointers that windowsOf takes into
    // it below stay valid.
    std::map<WindowElement, WindowFacts> facts;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        auto& read = reads[i];
        // A window nothing was asked about is kept as it is.
        if (requests[i] && managed.contains(read.window)) {
            // Must come before the move below, which empties `read`. Known windows outside the
            // client list do not enter the cache.
            scanCache_.store(read);
        }
        facts[WindowElement{read.window}] = std::move(read);
    }

    // Windows that do not publish _NET_WM_PID: ask the server which process opened them.
    std::vector<xcb_window_t> withoutPid;
    for (const auto window : clients) {
        const auto& read = facts[WindowElement{window}];
        // For a window that is gone or answered late, a missing PID says nothing about what it
        // publishes, so the server is not asked.
        if (!read.pid && !read.invalid && !read.late) {
            withoutPid.push_back(window);
        }
    }
    const auto resourcePids = clientPids(*connection_, withoutPid, collector);

    // A known window that left the client list and is neither Normal nor Iconic is no longer
    // managed: for the caller it is gone.
    for (const auto& snapshot : known) {
        auto& read = facts[snapshot.element];
        // Absence counts only if the list was really read and the window answered in time. A
        // missing WM_STATE is taken like Withdrawn. A window that left the list but is still
        // Normal or Iconic stays valid.
        if (!managed.contains(snapshot.element.window) && listRead && !read.late &&
            (!read.wmState || *read.wmState == WmState::withdrawn)) {
            read.invalid = true;
        }
    }

    // Applications in the order their first window appears in the client list.
    std::vector<ScanApplication> applications;
    std::map<std::int32_t, std::size_t> applicationIndex;
    std::map<std::int32_t, std::vector<const WindowFacts*>> windowsOf;
    // Finds or adds the application of a PID: PIDs 40, 52, 40 give indices 0, 1 and 0 again. The
    // reference lasts only until the next call, which may grow the vector. The indices no longer
    // fit once applications are erased below, so it must not be called after that.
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
    // Whether the next scan may answer with this one's result when nothing changes: only when
    // every window was read, from the list alone, and with nothing measured from the window tree
    // or asked of a process that owns no window any more (none raises an event when it changes).
    bool keepable = listRead && windows.size() == clients.size() &&
                    std::none_of(facts.begin(), facts.end(), [](const auto& entry) {
                        const auto& read = entry.second;
                        return read.late || read.invalid || read.extentsUnpublished;
                    });
    for (const auto window : clients) {
        const auto& read = facts[WindowElement{window}];
        // The PID the window publishes comes first, then the one the server reports for its
        // client. Failing both, the negated client index stands in: windows of client 7 form
        // pseudo-application -7. A late or invalid read gets no such number, because the window
        // may well publish a PID that just did not arrive.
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
        // Windows that cannot be assigned to any process are left out, and so are those of this
        // process itself.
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
        // The windowsOf entry of a dropped application stays behind. It cannot hide anything from
        // the next loop, which looks up known PIDs only, and none of those is dropped here.
        return !regular && !knownPids.contains(application.pid);
    });
    for (const auto& snapshot : known) {
        if (snapshot.pid == ownPid_ || windowsOf.contains(snapshot.pid)) {
            continue;
        }
        // Looks idle but adds an empty entry, so that a second snapshot of the same PID is skipped
        // above and the application is not added twice. It also means no windows are passed when
        // the application is described.
        windowsOf[snapshot.pid];
        keepable = false;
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
        describeApplication(application, windowsOf[application.pid]);
    }
    // Trusted as checked at the start: one check per scan (a window manager gone since shows in
    // the next one).
    auto result = assembleScan(applications, known, facts, hints.has_value());
    if (keepable) {
        // The list has a value here, since keepable requires that it was read. This has to follow
        // assembleScan, which needs the applications and facts that are moved away; the result is
        // copied, because it is returned as well.
        quietScan_.keep({std::move(*clientList), manager, known, std::move(applications),
                         std::move(facts), result});
    } else {
        // An older kept answer must go too, or a later quiet scan could return a state from before
        // this one.
        quietScan_.forget();
    }
    return result;
}

void X11AccessibilityClient::describeApplication(ScanApplication& application,
                                                 const std::vector<const WindowFacts*>& owned) {
    // Pseudo-applications have negative numbers and no known process, so they get no launch date.
    if (application.pid > 0) {
        application.launchDate = processStartDate(application.pid);
    }
    // Without windows there is nothing to identify the application by, and the name and bundle id
    // copied from the snapshot remain.
    if (!owned.empty()) {
        const auto identity = identifyApplication(owned, application.pid, desktopEntries_);
        application.appName = identity.appName;
        application.bundleID = identity.bundleID;
    }
}

// Reads one window in full. A lost connection, a window that is gone and a late reply all give
// nothing, so callers cannot tell these apart; checkWindow gives the error code.
std::optional<WindowFacts> X11AccessibilityClient::readWindow(xcb_window_t window,
                                                              std::chrono::milliseconds deadline) {
    if (!connection_->alive()) {
        return std::nullopt;
    }
    ReplyCollector collector(deadline);
    auto desktops = requestDesktops();
    auto requests = WindowRequests::send(*connection_, window);
    const auto manager = windowManagerFacts(collector, desktops);
    // A vector of one, because measuring unpublished frames works on a batch.
    std::vector<WindowFacts> facts{requests.collect(*connection_, collector, manager)};
    if (facts.front().invalid || facts.front().late) {
        return std::nullopt;
    }
    measureUnpublishedFrames(*connection_, collector, facts);
    return std::move(facts.front());
}

// Returns one entry for each window in the order asked, and callers match them by position. On a
// lost connection the entries are marked late, not invalid: no answer does not mean that the
// windows are gone.
std::vector<WindowFacts> X11AccessibilityClient::readWindows(
    const std::vector<xcb_window_t>& windows, ReadScope scope) {
    std::vector<WindowFacts> result;
    result.reserve(windows.size());
    if (!connection_->alive()) {
        for (const auto window : windows) {
            WindowFacts unread;
            unread.window = window;
            unread.late = true;
            result.push_back(std::move(unread));
        }
        return result;
    }
    if (windows.empty()) {
        return result;
    }
    ReplyCollector collector(operationDeadline);
    auto desktops = requestDesktops();
    std::vector<WindowRequests> requests;
    requests.reserve(windows.size());
    for (const auto window : windows) {
        requests.push_back(scope == ReadScope::states
                               ? WindowRequests::sendStates(*connection_, window)
                               : WindowRequests::sendMinimizedState(*connection_, window));
    }
    const auto manager = windowManagerFacts(collector, desktops);
    for (auto& request : requests) {
        result.push_back(request.collect(*connection_, collector, manager));
    }
    // The narrower scope serves windowStates, which uses no frames, so the extra requests are
    // spared.
    if (scope == ReadScope::states) {
        measureUnpublishedFrames(*connection_, collector, result);
    }
    return result;
}

std::vector<WindowState> X11AccessibilityClient::windowStates(
    const std::vector<WindowElement>& elements) {
    std::vector<WindowState> states;
    states.reserve(elements.size());
    // Both come from the states the window manager publishes: the frames are not read.
    for (const auto& facts : readWindows(windowsOf(elements), ReadScope::minimizedState)) {
        if (facts.invalid || facts.late) {
            // A default entry keeps the place of a window that could not be read, so that the
            // states still line up with `elements`.
            states.emplace_back();
        } else {
            states.push_back({facts.minimized, facts.fullScreen});
        }
    }
    return states;
}

std::vector<std::optional<Rect>> X11AccessibilityClient::frames(
    const std::vector<WindowElement>& elements) {
    std::vector<std::optional<Rect>> result;
    result.reserve(elements.size());
    for (const auto& facts : readWindows(windowsOf(elements))) {
        result.push_back(facts.invalid || facts.late ? std::nullopt : facts.frame);
    }
    return result;
}

// Nothing for a window means that it could not be read, while a zero size means that it was read
// and sets no minimum. A caller must not treat the two alike.
std::vector<std::optional<Size>> X11AccessibilityClient::minimumSizes(
    const std::vector<WindowElement>& elements) {
    std::vector<std::optional<Size>> result;
    result.reserve(elements.size());
    for (const auto& facts : readWindows(windowsOf(elements))) {
        // No WM_NORMAL_HINTS at all asks for no minimum size.
        result.push_back(facts.invalid || facts.late
                             ? std::nullopt
                             : std::optional(facts.minimumSize.value_or(Size{})));
    }
    return result;
}

// An empty result is the good case: the window exists. Asking for the geometry serves as the
// probe, since the server answers it with an error for an id that names no drawable.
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

// Nothing is returned both when the window cannot be read and when the read leaves its state
// undecided; false means that it is known not to be minimised.
std::optional<bool> X11AccessibilityClient::minimizedState(WindowElement element) {
    const auto facts = readWindow(element.window, operationDeadline);
    return facts ? facts->minimized : std::nullopt;
}

std::optional<bool> X11AccessibilityClient::fullScreenState(WindowElement element) {
    const auto facts = readWindow(element.window, operationDeadline);
    return facts ? facts->fullScreen : std::nullopt;
}

// Asks for just two properties instead of reading the whole window, both under one short deadline.
// False is given only when the server's answers show it; a late or unreadable reply gives nothing.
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
    // The property exists but does not hold a window id, so which window is active remains
    // unknown.
    if (!active) {
        return std::nullopt;
    }
    // Cannot be sent along with the first request, as its window comes from that reply; it gets
    // only the time that is left.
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

bool X11AccessibilityClient::isMovable(WindowElement element) {
    const auto facts = readWindow(element.window, operationDeadline);
    // Asks for more than the name says: the window must also be resizable. One that cannot be read
    // counts as not movable.
    return facts && facts->movable && facts->resizable;
}

}  // namespace vormelo::x11
