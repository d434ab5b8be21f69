#include "access/x11/X11ScanCache.h"

#include <cstdlib>

namespace vormelo::x11 {

namespace {

// A full read's own properties, and what the check of a listed client reads (WM_STATE, WM_CLASS,
// the map state and the parent): any change of those is an event here; a move or resize of the
// client (ConfigureNotify, GravityNotify) only asks for its frame to be read again. The windows
// above a client (its frame) get the same mask: a window can be both.
constexpr std::uint32_t watchedEvents =
    XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

// Deeper than any window manager nests its frames; a chain that goes on is left unknown.
constexpr int deepestChain = 8;

}  // namespace

X11ScanCache::X11ScanCache(std::string display) : display_(std::move(display)) {}

X11ScanCache::~X11ScanCache() = default;

void X11ScanCache::setIncremental(bool incremental) {
    incremental_ = incremental;
    entries_.clear();
    clientsUnder_.clear();
    // Closing the connection ends its selections: no events pile up that no scan takes.
    connection_.reset();
    connectTried_ = false;
}

void X11ScanCache::setFullReadInterval(std::optional<std::chrono::milliseconds> interval) {
    fullReadInterval_ = interval;
}

bool X11ScanCache::connect() {
    if (!connectTried_) {
        connectTried_ = true;
        connection_ = X11Connection::open(display_.empty() ? nullptr : display_.c_str());
        const auto& atoms = connection_->atoms();
        properties_ = {atoms.netWmPid,
                       atoms.wmState,
                       atoms.netWmState,
                       atoms.netWmDesktop,
                       atoms.netWmWindowType,
                       XCB_ATOM_WM_TRANSIENT_FOR,
                       atoms.netWmAllowedActions,
                       atoms.netFrameExtents,
                       XCB_ATOM_WM_NORMAL_HINTS,
                       atoms.netWmName,
                       XCB_ATOM_WM_NAME,
                       XCB_ATOM_WM_CLASS,
                       atoms.gtkApplicationId,
                       atoms.kdeNetWmDesktopFile,
                       XCB_ATOM_WM_CLIENT_MACHINE,
                       atoms.vormeloHidden};
    }
    if (!connection_->alive()) {
        entries_.clear();
        clientsUnder_.clear();
        return false;
    }
    return true;
}

bool X11ScanCache::relevant(xcb_atom_t property) const {
    return properties_.contains(property);
}

std::vector<const WindowFacts*> X11ScanCache::begin(const std::vector<xcb_window_t>& listed,
                                                    const WindowManagerFacts& manager) {
    std::vector<const WindowFacts*> reusable(listed.size(), nullptr);
    if (!incremental_ || !connect()) {
        return reusable;
    }
    xcb_connection_t* c = connection_->raw();
    // A destroyed window is forgotten before anything is selected: X reuses window ids, and a
    // new window under a known id has no events selected yet.
    noteEvents();
    // Windows that left the list are forgotten; the error a destroyed one answers is dropped
    // with the events.
    const std::set<xcb_window_t> current(listed.begin(), listed.end());
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (current.contains(it->first)) {
            ++it;
            continue;
        }
        const bool selected = it->second.selected;
        const auto window = it->first;
        it = forget(it);
        if (selected && !clientsUnder_.contains(window)) {
            const std::uint32_t none = 0;
            xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &none);
        }
    }
    std::vector<xcb_window_t> added;
    for (const auto window : listed) {
        if (entries_.try_emplace(window).second) {
            added.push_back(window);
        }
    }
    const bool synced = selectAndSync(added);
    noteEvents();
    watchAncestors();

    const auto now = std::chrono::steady_clock::now();
    const bool due = !lastFullRead_ ||
                     (fullReadInterval_ &&
                      now - *lastFullRead_ >= fullReadSpacing(*fullReadInterval_, listed.size()));
    // What every window's minimised state depends on changed, or the events up to now could not
    // be had: every window is read again.
    if (due || !synced || manager_ != manager) {
        for (auto& [window, entry] : entries_) {
            entry.facts.reset();
        }
        lastFullRead_ = now;
        manager_ = manager;
        return reusable;
    }
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const auto found = entries_.find(listed[i]);
        if (found != entries_.end() && found->second.selected && !found->second.changed &&
            found->second.facts) {
            reusable[i] = &*found->second.facts;
        }
    }
    return reusable;
}

std::chrono::milliseconds X11ScanCache::fullReadSpacing(std::chrono::milliseconds interval,
                                                        std::size_t windows) {
    if (windows <= fullReadWindows) {
        return interval;
    }
    return interval * static_cast<std::int64_t>(windows) /
           static_cast<std::int64_t>(fullReadWindows);
}

bool X11ScanCache::frameCurrent(xcb_window_t window) const {
    const auto found = entries_.find(window);
    return found != entries_.end() && found->second.selected && found->second.chainKnown &&
           !found->second.changed && !found->second.frameChanged && found->second.facts;
}

void X11ScanCache::store(const WindowFacts& facts) {
    const auto found = entries_.find(facts.window);
    if (found == entries_.end()) {
        return;  // not listed (a known window read again), or no incremental reads
    }
    auto& entry = found->second;
    // Decorations measured from the window tree change with no event on the client: such windows
    // are read in full every time.
    if (entry.selected && !facts.invalid && !facts.late && !facts.extentsUnpublished) {
        entry.facts = facts;
        entry.changed = false;
        entry.frameChanged = false;
    } else {
        entry.facts.reset();
        entry.changed = true;
        entry.frameChanged = true;
    }
}

X11ScanCache::Entries::iterator X11ScanCache::forget(Entries::iterator entry) {
    forgetChain(entry->first, entry->second);
    return entries_.erase(entry);
}

void X11ScanCache::forgetChain(xcb_window_t client, Entry& entry) {
    entry.frameChanged = true;
    entry.chainKnown = false;
    for (const auto ancestor : entry.ancestors) {
        const auto found = clientsUnder_.find(ancestor);
        if (found == clientsUnder_.end()) {
            continue;
        }
        found->second.erase(client);
        if (found->second.empty()) {
            clientsUnder_.erase(found);
            // A window that is a listed client as well keeps its events.
            if (!entries_.contains(ancestor) && connection_ && connection_->alive()) {
                const std::uint32_t none = 0;
                xcb_change_window_attributes(connection_->raw(), ancestor, XCB_CW_EVENT_MASK,
                                             &none);
            }
        }
    }
    entry.ancestors.clear();
}

void X11ScanCache::watchAncestors() {
    xcb_connection_t* c = connection_->raw();
    const auto root = connection_->root();
    // The window each unfinished chain has reached, its events already selected.
    std::map<xcb_window_t, xcb_window_t> reached;
    for (auto& [window, entry] : entries_) {
        if (entry.selected && !entry.chainKnown) {
            forgetChain(window, entry);
            reached.emplace(window, window);
        }
    }
    const auto deadline = Clock::now() + syncDeadline;
    for (int depth = 0; depth < deepestChain && !reached.empty(); ++depth) {
        std::vector<std::pair<xcb_window_t, PendingReply>> queries;
        for (const auto& [client, window] : reached) {
            queries.emplace_back(client, PendingReply(c, xcb_query_tree(c, window).sequence));
        }
        std::vector<xcb_window_t> newlyWatched;
        std::vector<xcb_void_cookie_t> selections;
        std::map<xcb_window_t, xcb_window_t> next;
        for (auto& [client, query] : queries) {
            const auto reply = query.take(deadline);
            auto& entry = entries_.at(client);
            if (!reply.received()) {
                forgetChain(client, entry);  // tried again at the next scan
                continue;
            }
            const auto parent = reply.as<xcb_query_tree_reply_t>()->parent;
            if (parent == root || parent == XCB_NONE) {
                entry.chainKnown = true;
                continue;
            }
            entry.ancestors.push_back(parent);
            auto& clients = clientsUnder_[parent];
            if (clients.empty() && !entries_.contains(parent)) {
                newlyWatched.push_back(parent);
                selections.push_back(xcb_change_window_attributes_checked(
                    c, parent, XCB_CW_EVENT_MASK, &watchedEvents));
            }
            clients.insert(client);
            next.emplace(client, parent);
        }
        // The parents' own parents are asked for after these selections (the server handles a
        // connection's requests in order); a selection refused means the window went: its
        // DestroyNotify comes, or the next query fails.
        checkRequests(c, selections, deadline);
        reached = std::move(next);
    }
    for (const auto& [client, window] : reached) {
        forgetChain(client, entries_.at(client));  // deeper than any frame: read every time
    }
}

bool X11ScanCache::selectAndSync(const std::vector<xcb_window_t>& added) {
    xcb_connection_t* c = connection_->raw();
    const auto deadline = Clock::now() + syncDeadline;
    if (added.empty()) {
        // Events and replies arrive in order: once the answer to this request is in, so is
        // every event of a change the server made before it.
        PendingReply sync(c, xcb_get_input_focus(c).sequence);
        return sync.take(deadline).received();
    }
    std::vector<xcb_void_cookie_t> selections;
    selections.reserve(added.size());
    for (const auto window : added) {
        selections.push_back(
            xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &watchedEvents));
    }
    const auto answers = checkRequests(c, selections, deadline);
    bool synced = true;
    for (std::size_t i = 0; i < added.size(); ++i) {
        // A window whose events could not be selected is read in full every time.
        if (answers[i].status == ReplyStatus::late || answers[i].status == ReplyStatus::lost) {
            entries_.erase(added[i]);  // selected or not: tried again at the next scan
            synced = false;
        } else {
            entries_[added[i]].selected = answers[i].received();
        }
    }
    return synced;
}

void X11ScanCache::noteEvents() {
    xcb_connection_t* c = connection_->raw();
    const auto changed = [&](xcb_window_t window) {
        const auto found = entries_.find(window);
        if (found != entries_.end()) {
            found->second.changed = true;
        }
    };
    // A move, resize or restack of the window itself or of one above a client.
    const auto moved = [&](xcb_window_t window) {
        if (const auto found = entries_.find(window); found != entries_.end()) {
            found->second.frameChanged = true;
        }
        if (const auto found = clientsUnder_.find(window); found != clientsUnder_.end()) {
            for (const auto client : found->second) {
                entries_.at(client).frameChanged = true;
            }
        }
    };
    // A window was reparented or destroyed: the chains through it are walked again.
    const auto relinked = [&](xcb_window_t window) {
        if (const auto found = entries_.find(window); found != entries_.end()) {
            forgetChain(window, found->second);
        }
        if (const auto found = clientsUnder_.find(window); found != clientsUnder_.end()) {
            const auto clients = found->second;
            for (const auto client : clients) {
                forgetChain(client, entries_.at(client));
            }
        }
    };
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        switch (event->response_type & 0x7f) {
            case XCB_PROPERTY_NOTIFY: {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (relevant(notify->atom)) {
                    changed(notify->window);
                }
                break;
            }
            case XCB_MAP_NOTIFY: {
                const auto window = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
                changed(window);
                moved(window);
                break;
            }
            case XCB_UNMAP_NOTIFY: {
                const auto window =
                    reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window;
                changed(window);
                moved(window);
                break;
            }
            case XCB_REPARENT_NOTIFY: {
                const auto window =
                    reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window;
                changed(window);
                relinked(window);
                break;
            }
            case XCB_CONFIGURE_NOTIFY:
                moved(reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window);
                break;
            case XCB_GRAVITY_NOTIFY:
                moved(reinterpret_cast<const xcb_gravity_notify_event_t*>(event)->window);
                break;
            case XCB_DESTROY_NOTIFY: {
                const auto window =
                    reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
                relinked(window);
                clientsUnder_.erase(window);
                // Selected again, and read in full, should the id come back.
                if (const auto found = entries_.find(window); found != entries_.end()) {
                    forget(found);
                }
                break;
            }
            default:
                // Errors: of the selections dropped on windows already gone.
                break;
        }
        std::free(event);
    }
}

}  // namespace vormelo::x11
