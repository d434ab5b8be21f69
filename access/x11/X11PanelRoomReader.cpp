/*
 * Works out which screen edges panels reserve on an X11 desktop, together with the desktop's work
 * area, the per-monitor work areas and the root's size. Results are cached between reads: events
 * arriving on the connection only set flags or name windows, and read() then asks the server for
 * just those parts and assembles the answer from the cache. Windows become panels by dock type or
 * strut and stay watched, while the rest have their event selection cleared again. The root's size
 * has to be known before a strut is interpreted, so opening the reader fetches it first.
 */
#include "access/x11/X11PanelRoomReader.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>

#include "access/x11/X11Reply.h"

namespace vormelo::x11 {

namespace {

// Positions in atoms_, in the same order as the names passed to internAtoms() in open(). A new
// atom has to be added at the same place in both lists.
enum AtomIndex {
    workArea,
    strutPartial,
    strutPlain,
    clientList,
    currentDesktop,
    windowType,
    windowTypeDock
};

// Handed out anew to every collector and request check, so it does not bound a whole read:
// rediscover() alone can use it four times.
constexpr std::chrono::milliseconds replyAllowance{200};
// What a panel tells by: its struts and type change, it is shown, hidden or destroyed.
constexpr std::uint32_t panelEvents =
    XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
// How often a read goes round when events keep coming while it reads.
constexpr int mostPasses = 3;

// A property that is not set is answered with type None, so it yields an empty list here, just
// like a failed reply or one of another type or format.
std::vector<std::uint32_t> valuesOf(const RawReply& reply, xcb_atom_t type) {
    std::vector<std::uint32_t> values;
    if (!reply.received())
        return values;
    auto* property = reply.as<xcb_get_property_reply_t>();
    if (property->type != type || property->format != 32)
        return values;
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(property));
    // The length is in bytes and the values are 32 bits wide: 16 bytes give 4 values.
    values.assign(data, data + xcb_get_property_value_length(property) / 4);
    return values;
}

// Only sends the request, so that callers can queue several before waiting for the first reply.
// The length counts 32-bit units, and a longer property is cut off there.
PendingReply askProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                         xcb_atom_t type, std::uint32_t longs) {
    return PendingReply(c, xcb_get_property(c, 0, window, property, type, 0, longs).sequence);
}

Clock::time_point deadline() {
    return Clock::now() + replyAllowance;
}

}  // namespace

std::unique_ptr<PanelRoomReader> PanelRoomReader::open(const std::string& display) {
    auto connection = XcbConnection::open(display.empty() ? nullptr : display.c_str());
    if (!connection)
        return nullptr;
    auto atoms =
        internAtoms(connection->get(),
                    {"_NET_WORKAREA", "_NET_WM_STRUT_PARTIAL", "_NET_WM_STRUT", "_NET_CLIENT_LIST",
                     "_NET_CURRENT_DESKTOP", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK"});
    if (!atoms)
        return nullptr;
    // The root tells of its properties, its size and of windows that come and go below it.
    const std::uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE |
                                     XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                                     XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Selected before anything is read from the root, so a change made after a read still arrives
    // as an event.
    const auto selected =
        checkRequest(connection->get(),
                     xcb_change_window_attributes_checked(connection->get(), connection->root(),
                                                          XCB_CW_EVENT_MASK, &rootEvents),
                     deadline());
    if (!selected.received())
        return nullptr;
    std::unique_ptr<PanelRoomReader> reader(
        new PanelRoomReader(std::move(*connection), std::move(*atoms)));
    // The root's size first: the older struts span its whole edges.
    if (!reader->readShownAndRoot())
        return nullptr;
    return reader;
}

std::optional<PanelRoom> PanelRoomReader::read() {
    if (connection_.broken())
        return std::nullopt;
    // Events come by themselves: an idle read only looks at what has arrived, and reads from the
    // server only what they name (a read follows the pointer, so it must stay cheap).
    takeEvents();
    // Reading takes time in which new events may arrive, hence another look after each pass. Flags
    // still set after the last pass stay set and are served by the next read. The root's size is
    // checked last; if it changed, it names every panel again, which calls for a further pass.
    for (int pass = 0; pass < mostPasses && changed(); ++pass) {
        if (listChanged_ && !rediscover())
            return std::nullopt;
        if (!panelsChanged_.empty() && !readPanels(std::exchange(panelsChanged_, {})))
            return std::nullopt;
        if (rootChanged_ && !readRoot())
            return std::nullopt;
        if (shownChanged_ && !readShownAndRoot())
            return std::nullopt;
        takeEvents();
    }
    // Built afresh from the cache each time. A hidden panel keeps its strut in panels_ but
    // reserves nothing, so showing it again only needs its map state.
    room_.struts.clear();
    for (const auto& [window, panel] : panels_) {
        if (panel.shown && panel.strut)
            room_.struts.push_back(*panel.strut);
    }
    return room_;
}

bool PanelRoomReader::changed() const {
    return listChanged_ || rootChanged_ || shownChanged_ || !panelsChanged_.empty();
}

void PanelRoomReader::takeEvents() {
    xcb_connection_t* c = connection_.get();
    const xcb_window_t root = connection_.root();
    // Polling does not block: the loop ends as soon as no event is queued. Nothing is requested
    // here, so any number of events for the same thing leads to a single read.
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        // The top bit marks events that another client sent with SendEvent; it is masked off so
        // that these are handled like the server's own.
        switch (event->response_type & 0x7f) {
            case XCB_PROPERTY_NOTIFY: {
                const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
                if (notify->window == root) {
                    // Only the current desktop's per-monitor property counts. Those of other
                    // desktops are read when a switch changes the current desktop property.
                    const auto monitors = monitorAtoms_.find(desktop_);
                    if (notify->atom == atoms_[clientList]) {
                        listChanged_ = true;
                    } else if (notify->atom == atoms_[workArea] ||
                               notify->atom == atoms_[currentDesktop] ||
                               (monitors != monitorAtoms_.end() &&
                                notify->atom == monitors->second)) {
                        rootChanged_ = true;
                    }
                } else if (panels_.count(notify->window) > 0 &&
                           (notify->atom == atoms_[strutPartial] ||
                            notify->atom == atoms_[strutPlain] ||
                            notify->atom == atoms_[windowType])) {
                    panelsChanged_.insert(notify->window);
                }
                break;
            }
            // Either event can change the set of the root's children, which only a new listing
            // settles.
            case XCB_CREATE_NOTIFY:
            case XCB_REPARENT_NOTIFY:
                listChanged_ = true;
                break;
            case XCB_MAP_NOTIFY:
            case XCB_UNMAP_NOTIFY:
            case XCB_CONFIGURE_NOTIFY:
                // A panel shown or hidden, or the root resized (the others are root children
                // that come and go with every switch; they change nothing here).
                shownChanged_ = shownChanged_ || concernsPanelOrRoot(event.get());
                break;
            case XCB_DESTROY_NOTIFY: {
                const auto* notify = reinterpret_cast<xcb_destroy_notify_event_t*>(event.get());
                // Forgotten here as well, because the server may give the same id to a later
                // window, which must then count as fresh in rediscover().
                known_.erase(notify->window);
                panels_.erase(notify->window);
                panelsChanged_.erase(notify->window);
                break;
            }
            default:
                break;  // errors name windows that are gone
        }
    }
}

bool PanelRoomReader::concernsPanelOrRoot(const xcb_generic_event_t* event) const {
    xcb_window_t window = XCB_NONE;
    switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
            window = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
            break;
        case XCB_UNMAP_NOTIFY:
            window = reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window;
            break;
        case XCB_CONFIGURE_NOTIFY:
            window = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
            // Only the root's size matters to the result. A panel that moves or resizes tells of a
            // new reservation through its strut properties instead.
            return window == connection_.root();
        default:
            return false;
    }
    return panels_.count(window) > 0;
}

// Lists the candidate windows, drops panels that are no longer among them and examines only
// windows not seen at the last listing. False means that the server did not answer as needed.
bool PanelRoomReader::rediscover() {
    xcb_connection_t* c = connection_.get();
    const xcb_window_t root = connection_.root();
    ReplyCollector collector(replyAllowance);
    // Both requests go out before the first reply is awaited, so they share one round trip.
    PendingReply tree(c, xcb_query_tree(c, root).sequence);
    auto clients = askProperty(c, root, atoms_[clientList], XCB_ATOM_WINDOW, 4096);
    const auto treeReply = collector.take(tree);
    const auto clientsReply = collector.take(clients);
    if (!treeReply.received())
        return false;
    // A panel is a window of the root's own (awesome's bars) or a client that a reparenting
    // window manager put into a frame.
    const auto* treeValue = treeReply.as<xcb_query_tree_reply_t>();
    const auto* children = xcb_query_tree_children(treeValue);
    // A set, because an unframed client appears both as a child of the root and in the client
    // list, and because set_difference below needs sorted input.
    std::set<xcb_window_t> windows(children, children + xcb_query_tree_children_length(treeValue));
    for (const auto window : valuesOf(clientsReply, XCB_ATOM_WINDOW))
        windows.insert(window);
    std::erase_if(panels_, [&](const auto& entry) { return windows.count(entry.first) == 0; });
    std::vector<xcb_window_t> fresh;
    // With windows 5, 8 and 9 listed and 5 and 9 known, only 8 is fresh. This has to come before
    // the move below, which gives the list away.
    std::set_difference(windows.begin(), windows.end(), known_.begin(), known_.end(),
                        std::back_inserter(fresh));
    known_ = std::move(windows);
    listChanged_ = false;
    if (fresh.empty())
        return true;

    // Watched first, then read: a change after the read is an event.
    std::vector<xcb_void_cookie_t> selections;
    selections.reserve(fresh.size());
    for (const auto window : fresh) {
        selections.push_back(
            xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &panelEvents));
    }
    const auto selected = checkRequests(c, selections, deadline());
    std::set<xcb_window_t> readable;
    // A window whose selection was refused, for example because it was destroyed since the
    // listing, is left out. A late answer ends the whole attempt.
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        if (selected[i].received())
            readable.insert(fresh[i]);
        else if (selected[i].status == ReplyStatus::late)
            return false;
    }
    if (!readPanels(readable))
        return false;
    // Ordinary windows are not watched: their property traffic is heavy and never ours.
    std::vector<xcb_void_cookie_t> releases;
    // readPanels() has just entered the panels among these windows in panels_, so whatever is
    // absent there is an ordinary window.
    for (const auto window : readable) {
        if (panels_.count(window) == 0) {
            const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
            releases.push_back(
                xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &none));
        }
    }
    const auto released = checkRequests(c, releases, deadline());
    // A plain failure is accepted: a window that is gone has no event selection left to clear.
    return std::none_of(released.begin(), released.end(), [](const RawReply& reply) {
        return reply.status == ReplyStatus::late || reply.status == ReplyStatus::lost;
    });
}

// Reads type, struts and map state of the given windows and updates panels_ to match. All requests
// are sent before the first reply is taken, so the number of windows does not add round trips.
bool PanelRoomReader::readPanels(const std::set<xcb_window_t>& windows) {
    xcb_connection_t* c = connection_.get();
    struct Requests {
        xcb_window_t window;
        PendingReply type, partial, plain, attributes;
    };
    std::vector<Requests> requests;
    requests.reserve(windows.size());
    for (const auto window : windows) {
        requests.push_back({window, askProperty(c, window, atoms_[windowType], XCB_ATOM_ATOM, 32),
                            askProperty(c, window, atoms_[strutPartial], XCB_ATOM_CARDINAL, 12),
                            askProperty(c, window, atoms_[strutPlain], XCB_ATOM_CARDINAL, 4),
                            PendingReply(c, xcb_get_window_attributes(c, window).sequence)});
    }
    ReplyCollector collector(replyAllowance);
    for (auto& request : requests) {
        const auto type = collector.take(request.type);
        const auto partial = collector.take(request.partial);
        const auto plain = collector.take(request.plain);
        const auto attributes = collector.take(request.attributes);
        if (collector.stalled())
            return false;
        // The attributes decide whether the window still exists, since they are answered for every
        // living window, whereas a property may simply not be set.
        if (!attributes.received()) {
            panels_.erase(request.window);  // gone
            continue;
        }
        const auto types = valuesOf(type, XCB_ATOM_ATOM);
        // The type property is a list in order of preference; dock counts at any position in it.
        const bool dock =
            std::find(types.begin(), types.end(), atoms_[windowTypeDock]) != types.end();
        // The partial form wins where a window has both.
        auto strut = strutFromValues(valuesOf(partial, XCB_ATOM_CARDINAL), room_.root);
        if (!strut)
            strut = strutFromValues(valuesOf(plain, XCB_ATOM_CARDINAL), room_.root);
        // A panel that drops its strut stays in the map with an empty one. It remains watched, so
        // a strut set later is noticed.
        const bool known = panels_.count(request.window) > 0;
        if (dock || strut || known) {
            // Viewable means that the window and all its ancestors are mapped, so a panel inside
            // an unmapped frame does not count as shown.
            panels_[request.window] = {
                strut, attributes.as<xcb_get_window_attributes_reply_t>()->map_state ==
                           XCB_MAP_STATE_VIEWABLE};
        }
    }
    return true;
}

// Needs two round trips, because the name of the per-monitor property contains the desktop number
// that the first one brings.
bool PanelRoomReader::readRoot() {
    xcb_connection_t* c = connection_.get();
    const xcb_window_t root = connection_.root();
    ReplyCollector collector(replyAllowance);
    auto desktop = askProperty(c, root, atoms_[currentDesktop], XCB_ATOM_CARDINAL, 1);
    // EWMH stores four values per desktop here, so 4096 values reach 1024 desktops.
    auto area = askProperty(c, root, atoms_[workArea], XCB_ATOM_CARDINAL, 4096);
    const auto desktopReply = collector.take(desktop);
    const auto areaReply = collector.take(area);
    if (collector.stalled())
        return false;
    const auto current = valuesOf(desktopReply, XCB_ATOM_CARDINAL);
    // Without the property the first desktop is assumed.
    desktop_ = current.empty() ? 0 : current.front();
    room_.workArea = workAreaOfDesktop(valuesOf(areaReply, XCB_ATOM_CARDINAL), desktop_);
    // Emptied first, so that a desktop without the per-monitor property does not keep the areas of
    // the previous one.
    room_.monitorWorkAreas.clear();
    if (const auto monitors = monitorWorkAreasAtom(desktop_)) {
        auto pending = askProperty(c, root, *monitors, XCB_ATOM_CARDINAL, 4096);
        const auto reply = collector.take(pending);
        if (collector.stalled())
            return false;
        room_.monitorWorkAreas = rectanglesOf(valuesOf(reply, XCB_ATOM_CARDINAL));
    }
    // Cleared only at the end: after a stalled reply the flag is still set and the next read tries
    // again.
    rootChanged_ = false;
    return true;
}

// Refreshes the root's size and each panel's map state in one round trip. Called from open(), it
// finds no panels yet and only stores the size.
bool PanelRoomReader::readShownAndRoot() {
    xcb_connection_t* c = connection_.get();
    ReplyCollector collector(replyAllowance);
    PendingReply geometry(c, xcb_get_geometry(c, connection_.root()).sequence);
    std::vector<std::pair<xcb_window_t, PendingReply>> shown;
    shown.reserve(panels_.size());
    for (const auto& [window, panel] : panels_)
        shown.emplace_back(window, PendingReply(c, xcb_get_window_attributes(c, window).sequence));
    const auto geometryReply = collector.take(geometry);
    if (!geometryReply.received())
        return false;
    shownChanged_ = false;
    const auto* g = geometryReply.as<xcb_get_geometry_reply_t>();
    const Size root{double(g->width), double(g->height)};
    // When the root grows from 1920 x 1080 to 2560 x 1440, a plain strut along the top has to span
    // 2560 instead of 1920, so each panel is queued for readPanels().
    if (root != room_.root) {
        // The older struts span the whole edge of the root as it was.
        room_.root = root;
        for (const auto& [window, panel] : panels_)
            panelsChanged_.insert(window);
    }
    // Walks the list of requests rather than panels_, so entries can be erased from the map on the
    // way.
    for (auto& [window, pending] : shown) {
        const auto attributes = collector.take(pending);
        if (collector.stalled())
            return false;
        auto panel = panels_.find(window);
        if (panel == panels_.end())
            continue;
        if (!attributes.received()) {
            panels_.erase(panel);
            continue;
        }
        panel->second.shown =
            attributes.as<xcb_get_window_attributes_reply_t>()->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    return true;
}

std::optional<xcb_atom_t> PanelRoomReader::monitorWorkAreasAtom(std::uint32_t desktop) {
    // An atom keeps its value while the server runs, so each desktop's is interned once; desktop 2
    // gives _GTK_WORKAREAS_D2. takeEvents() looks in the same map to recognise changes of that
    // property.
    if (const auto known = monitorAtoms_.find(desktop); known != monitorAtoms_.end())
        return known->second;
    const auto atoms =
        internAtoms(connection_.get(), {"_GTK_WORKAREAS_D" + std::to_string(desktop)});
    // Not remembered as a failure, so the next readRoot() asks again; until then there are no
    // per-monitor areas.
    if (!atoms)
        return std::nullopt;
    monitorAtoms_.emplace(desktop, atoms->front());
    return atoms->front();
}

}  // namespace vormelo::x11
