#include "access/x11/X11WindowEvents.h"

#include <signal.h>
#include <xcb/randr.h>
#include <xcb/res.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "access/x11/X11ClientPids.h"
#include "access/x11/X11ManagedClients.h"
#include "access/x11/X11ProcessInfo.h"

namespace vormelo {

using x11::XcbReply;

namespace {

// How long the check of new windows waits for each answer of the server.
constexpr std::chrono::milliseconds checkAllowance{500};

// ICCCM 4.1.3.1: WM_STATE values.
constexpr std::uint32_t wmStateNormal = 1;
constexpr std::uint32_t wmStateIconic = 3;

}  // namespace

bool processHasEnded(std::int32_t pid) {
    if (pid <= 0) {
        return false;
    }
    if (::kill(pid, 0) != 0 && errno == ESRCH) {
        return true;
    }
    // A zombie still answers kill(); its state letter (after the command's closing parenthesis
    // in /proc/PID/stat) is Z.
    const std::string text = x11::processStatText(pid).value_or(std::string{});
    const auto close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) {
        return text.empty();  // the process went between the two checks
    }
    return text[close + 2] == 'Z' || text[close + 2] == 'X';
}

std::unique_ptr<X11WindowEvents> X11WindowEvents::start(const char* displayName,
                                                        std::int32_t ownPID) {
    auto connection = x11::XcbConnection::open(displayName);
    if (!connection) {
        return nullptr;
    }
    std::unique_ptr<X11WindowEvents> events(new X11WindowEvents(std::move(*connection), ownPID));
    if (!events->setUp()) {
        return nullptr;
    }
    return events;
}

X11WindowEvents::X11WindowEvents(x11::XcbConnection connection, std::int32_t ownPID)
    : connection_(std::move(connection)), ownPID_(ownPID) {
    exitPoll_.setInterval(exitPollInterval);
    connect(&exitPoll_, &QTimer::timeout, this, [this] {
        checkEndedProcesses();
        deliver();
    });
}

X11WindowEvents::~X11WindowEvents() = default;

bool X11WindowEvents::setUp() {
    xcb_connection_t* c = connection_.get();
    const auto atoms = x11::internAtoms(c, {"_NET_CLIENT_LIST", "_NET_ACTIVE_WINDOW",
                                            "_NET_CURRENT_DESKTOP", "_NET_WM_PID", "WM_STATE"});
    if (!atoms) {
        return false;
    }
    atoms_ = {(*atoms)[0], (*atoms)[1], (*atoms)[2], (*atoms)[3], (*atoms)[4]};

    const std::uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    if (x11::errorCodeOf(c, xcb_change_window_attributes_checked(
                                c, connection_.root(), XCB_CW_EVENT_MASK, &rootMask)) != 0) {
        return false;
    }

    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr && randr->present) {
        xcb_generic_error_t* rawError = nullptr;
        XcbReply<xcb_randr_query_version_reply_t> version(
            xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), &rawError));
        XcbReply<xcb_generic_error_t> error(rawError);
        const std::uint16_t mask = XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE;
        if (version && !error &&
            x11::errorCodeOf(c, xcb_randr_select_input_checked(c, connection_.root(), mask)) == 0) {
            randrEventBase_ = randr->first_event;
        }
    }
    const xcb_query_extension_reply_t* resource = xcb_get_extension_data(c, &xcb_res_id);
    hasResourceExtension_ = resource && resource->present;

    clientListChanged(false);

    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    // Events come in bursts (a switch changes many windows, one after the other): the first one
    // starts a short wait, and the burst is read in one go, instead of waking the main thread
    // and asking the server again for every window.
    gather_.setSingleShot(true);
    gather_.setInterval(gatherTime);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        notifier_->setEnabled(false);
        gather_.start();
    });
    connect(&gather_, &QTimer::timeout, this, [this] {
        readEvents();
        notifier_->setEnabled(!lost_);
    });
    // Events that arrived while the replies above were read wait in xcb's queue, not the socket.
    QTimer::singleShot(0, this, &X11WindowEvents::readEvents);
    return true;
}

void X11WindowEvents::readEvents() {
    xcb_connection_t* c = connection_.get();
    // Events are taken in order, and none while WM_STATE replies are still on their way: what
    // earlier events said about the windows is reported first. A missing reply ends this pass;
    // its arrival on the socket starts the next one.
    while (collectStates()) {
        if (heldRootChange_) {
            rootPropertyChanged(*std::exchange(heldRootChange_, std::nullopt));
            continue;
        }
        // Also the events that came along with replies: xcb queued them, and the socket no
        // longer announces them.
        XcbReply<xcb_generic_event_t> event(xcb_poll_for_event(c));
        if (event) {
            handle(event.get());
        } else if (!changedStates_.empty()) {
            requestChangedStates();
        } else {
            break;
        }
    }
    if (displaysChanged_) {
        displaysChanged_ = false;
        pending_.push_back([this] { emit displayConfigurationChanged(); });
    }
    if (connection_.broken() && !lost_) {
        lost_ = true;
        notifier_->setEnabled(false);
        exitPoll_.stop();
        pending_.push_back([this] { emit connectionLost(); });
    }
    deliver();
}

void X11WindowEvents::deliver() {
    std::vector<std::function<void()>> ready;
    ready.swap(pending_);
    for (const auto& emitOne : ready) {
        emitOne();
    }
}

void X11WindowEvents::handle(const xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == 0) {
        return;  // the error of an unchecked request: nothing here depends on one
    }
    if (randrEventBase_ && (type == *randrEventBase_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                            type == *randrEventBase_ + XCB_RANDR_NOTIFY)) {
        displaysChanged_ = true;
        return;
    }
    if (type != XCB_PROPERTY_NOTIFY) {
        return;
    }
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->window == connection_.root()) {
        // The window manager rewrites root properties nothing here reports (the stacking order)
        // after every window it minimises or restores; holding those too would read the states
        // of a switch one window per round trip.
        if (!reportsRootChange(notify->atom)) {
            return;
        }
        // What earlier events said about the windows comes first: the change waits for their
        // states.
        if (!changedStates_.empty()) {
            requestChangedStates();
            heldRootChange_ = notify->atom;
            return;
        }
        rootPropertyChanged(notify->atom);
    } else if (notify->atom == atoms_.wmState && clients_.contains(notify->window)) {
        if (std::find(changedStates_.begin(), changedStates_.end(), notify->window) ==
            changedStates_.end()) {
            changedStates_.push_back(notify->window);
        }
    }
}

bool X11WindowEvents::reportsRootChange(xcb_atom_t atom) const {
    return atom == atoms_.clientList || atom == atoms_.currentDesktop ||
           atom == atoms_.activeWindow;
}

void X11WindowEvents::rootPropertyChanged(xcb_atom_t atom) {
    if (atom == atoms_.clientList) {
        clientListChanged(true);
    } else if (atom == atoms_.currentDesktop) {
        pending_.push_back([this] { emit activeSpaceChanged(); });
    } else if (atom == atoms_.activeWindow) {
        pending_.push_back([this] { emit activeWindowChanged(); });
    }
}

void X11WindowEvents::clientListChanged(bool announce) {
    xcb_connection_t* c = connection_.get();
    // A missing list (the window manager went) counts as empty.
    const std::vector<std::uint32_t> listed =
        x11::collectCardinals(c,
                              x11::requestProperty(c, connection_.root(), atoms_.clientList, 65536),
                              XCB_ATOM_WINDOW)
            .value_or(std::vector<std::uint32_t>{});
    // Any client may write the list: repeats, None and the root are dropped, and a list longer
    // than any desktop's is cut, before anything is asked about its windows.
    const auto distinct = x11::distinctClients(listed, connection_.root());
    const std::set<xcb_window_t> current(distinct.begin(), distinct.end());

    std::vector<xcb_window_t> gone;
    for (const auto& [window, client] : clients_) {
        if (!current.contains(window)) {
            gone.push_back(window);
        }
    }
    for (xcb_window_t window : gone) {
        removeClient(window);
    }

    std::vector<xcb_window_t> candidates;
    for (const auto window : distinct) {  // in the list's (mapping) order
        if (!clients_.contains(window)) {
            candidates.push_back(window);
        }
    }
    // Only windows the window manager manages are watched and announced; the others (ids that
    // name no window, override-redirect windows, windows no window manager took) are looked at
    // again when the list next changes.
    x11::ReplyCollector collector(checkAllowance);
    const auto checks =
        x11::checkClients(c, connection_.root(), atoms_.wmState, candidates, collector);
    std::vector<xcb_window_t> added;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (checks[i] == x11::ClientCheck::managed) {
            added.push_back(candidates[i]);
        }
    }
    addClients(added, announce);
}

void X11WindowEvents::addClients(const std::vector<xcb_window_t>& windows, bool announce) {
    xcb_connection_t* c = connection_.get();
    struct Requests {
        xcb_window_t window;
        xcb_void_cookie_t select;
        xcb_get_property_cookie_t pid;
        xcb_get_property_cookie_t state;
        std::optional<xcb_res_query_client_ids_cookie_t> clientPID;
    };
    // Every request of every new window is sent before the first reply is read. The selection
    // comes first, so that no WM_STATE change after the read is missed.
    std::vector<Requests> requests;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    for (xcb_window_t window : windows) {
        Requests r{window,
                   xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &mask),
                   x11::requestProperty(c, window, atoms_.wmPID, 1),
                   x11::requestProperty(c, window, atoms_.wmState, 2), std::nullopt};
        if (hasResourceExtension_) {
            xcb_res_client_id_spec_t clientId{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            r.clientPID = xcb_res_query_client_ids(c, 1, &clientId);
        }
        requests.push_back(r);
    }

    for (const Requests& r : requests) {
        const bool selected = x11::errorCodeOf(c, r.select) == 0;
        const auto pidValues = x11::collectCardinals(c, r.pid, XCB_ATOM_CARDINAL);
        const auto stateValues = x11::collectCardinals(c, r.state, atoms_.wmState);
        std::int32_t resourcePID = 0;
        if (r.clientPID) {
            xcb_generic_error_t* rawError = nullptr;
            XcbReply<xcb_res_query_client_ids_reply_t> reply(
                xcb_res_query_client_ids_reply(c, *r.clientPID, &rawError));
            XcbReply<xcb_generic_error_t> error(rawError);
            if (reply && !error) {
                for (const auto& owner : x11::localClientPids(reply.get()))
                    resourcePID = owner.pid;
            }
        }
        if (!selected) {
            continue;  // gone already; it leaves the list with the next change
        }

        Client client;
        if (pidValues && !pidValues->empty() && (*pidValues)[0] > 0 &&
            (*pidValues)[0] <= 0x7fffffff) {
            client.pid = static_cast<std::int32_t>((*pidValues)[0]);
        } else {
            client.pid = resourcePID;
        }
        client.own = client.pid == ownPID_;
        if (stateValues && !stateValues->empty()) {
            client.wmState = (*stateValues)[0];
        }
        clients_[r.window] = client;
        if (client.own) {
            continue;
        }
        windowlessPIDs_.erase(client.pid);
        if (client.pid > 0 && !announcedPIDs_.contains(client.pid)) {
            announcedPIDs_.insert(client.pid);
            if (announce) {
                pending_.push_back([this, pid = client.pid] { emit applicationLaunched(pid); });
            }
        }
        if (announce) {
            pending_.push_back([this, element = WindowElement{r.window}, pid = client.pid] {
                emit windowCreated(element, pid);
            });
        }
    }
}

void X11WindowEvents::removeClient(xcb_window_t window) {
    const Client client = clients_[window];
    clients_.erase(window);
    if (client.own) {
        return;
    }
    pending_.push_back([this, element = WindowElement{window}] { emit windowDestroyed(element); });
    if (client.pid <= 0) {
        return;
    }
    const bool hasOtherWindow = std::any_of(clients_.begin(), clients_.end(), [&](const auto& e) {
        return e.second.pid == client.pid;
    });
    if (!hasOtherWindow) {
        windowlessPIDs_.insert(client.pid);
        checkEndedProcesses();
    }
}

void X11WindowEvents::checkEndedProcesses() {
    for (auto it = windowlessPIDs_.begin(); it != windowlessPIDs_.end();) {
        if (processHasEnded(*it)) {
            announcedPIDs_.erase(*it);
            pending_.push_back([this, pid = *it] { emit applicationTerminated(pid); });
            it = windowlessPIDs_.erase(it);
        } else {
            ++it;
        }
    }
    if (windowlessPIDs_.empty()) {
        exitPoll_.stop();
    } else if (!exitPoll_.isActive()) {
        exitPoll_.start();
    }
}

void X11WindowEvents::requestChangedStates() {
    xcb_connection_t* c = connection_.get();
    for (const auto window : changedStates_) {
        stateReads_.push_back({window, x11::requestProperty(c, window, atoms_.wmState, 2)});
    }
    changedStates_.clear();
    xcb_flush(c);
}

bool X11WindowEvents::collectStates() {
    xcb_connection_t* c = connection_.get();
    while (!stateReads_.empty()) {
        const StateRead read = stateReads_.front();
        const auto polled = x11::pollCardinals(c, read.cookie, atoms_.wmState);
        if (!polled.arrived) {
            return false;
        }
        stateReads_.pop_front();
        auto it = clients_.find(read.window);
        if (it == clients_.end()) {
            continue;
        }
        // A deleted WM_STATE means Withdrawn (ICCCM 4.1.3.1).
        const std::optional<std::uint32_t> state = polled.values && !polled.values->empty()
                                                       ? std::optional((*polled.values)[0])
                                                       : std::nullopt;
        const std::optional<std::uint32_t> previous = it->second.wmState;
        it->second.wmState = state;
        if (!it->second.own && previous == wmStateIconic && state == wmStateNormal) {
            pending_.push_back(
                [this, element = WindowElement{read.window}] { emit windowDeminimized(element); });
        }
    }
    return true;
}

}  // namespace vormelo
