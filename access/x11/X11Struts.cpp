/*
 * Finds the room that panels reserve at the root window's edges and cuts it out of a screen's
 * rectangle. StrutReader::open connects, interns the atoms and reads the root's size;
 * strutsWithoutWorkArea then gathers candidate windows and turns the properties of the viewable
 * ones into Strut values through strutFromValues. areaLeftByStruts is pure arithmetic on such a
 * list and needs no connection. Requests are sent in batches before their replies are taken, so
 * the number of windows adds little waiting.
 */
#include "access/x11/X11Struts.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "access/x11/X11Reply.h"

namespace vormelo::x11 {

namespace {

// Indexes into atoms_, so the order here must stay the same as the order of the names that open
// passes to internAtoms.
enum AtomIndex { workArea, strutPartial, strutPlain, clientList };

// Whether [start, end] (inclusive, as EWMH gives the ranges) meets [low, high).
bool meets(double start, double end, double low, double high) {
    // The band's end belongs to it but the screen's high edge does not: a band over columns 0 to
    // 1919 misses a screen that starts at 1920, and one starting at 1920 misses a screen whose
    // high edge is 1920.
    return start < high && end >= low;
}

constexpr std::chrono::milliseconds replyAllowance{200};

}  // namespace

std::optional<Strut> strutFromValues(const std::vector<std::uint32_t>& values, Size root) {
    Strut strut;
    if (values.size() == 12) {
        strut.left = values[0];
        strut.right = values[1];
        strut.top = values[2];
        strut.bottom = values[3];
        strut.leftStartY = values[4];
        strut.leftEndY = values[5];
        strut.rightStartY = values[6];
        strut.rightEndY = values[7];
        strut.topStartX = values[8];
        strut.topEndX = values[9];
        strut.bottomStartX = values[10];
        strut.bottomEndX = values[11];
        return strut;
    }
    if (values.size() == 4) {
        strut.left = values[0];
        strut.right = values[1];
        strut.top = values[2];
        strut.bottom = values[3];
        // The ends are inclusive, hence the minus one: a root 1080 high gives rows 0 to 1079. The
        // starts keep their default of 0.
        strut.leftEndY = strut.rightEndY = root.height - 1;
        strut.topEndX = strut.bottomEndX = root.width - 1;
        return strut;
    }
    return std::nullopt;
}

Rect areaLeftByStruts(const Rect& screen, Size root, const std::vector<Strut>& struts) {
    double left = screen.minX();
    double right = screen.maxX();
    double top = screen.minY();
    double bottom = screen.maxY();
    for (const auto& s : struts) {
        // Each strut reserves a band along its edge of the root window; a screen loses the part
        // of it that the band covers.
        if (s.left > 0 && meets(s.leftStartY, s.leftEndY, screen.minY(), screen.maxY()))
            left = std::max(left, s.left);
        // Struts are measured from the root's edge, not the screen's. With a root 3840 wide, a
        // right strut of 40 puts the limit at 3800: a screen ending at 3840 shrinks to it, while
        // one ending at 1920 keeps its edge through the min.
        if (s.right > 0 && meets(s.rightStartY, s.rightEndY, screen.minY(), screen.maxY()))
            right = std::min(right, root.width - s.right);
        if (s.top > 0 && meets(s.topStartX, s.topEndX, screen.minX(), screen.maxX()))
            top = std::max(top, s.top);
        if (s.bottom > 0 && meets(s.bottomStartX, s.bottomEndX, screen.minX(), screen.maxX()))
            bottom = std::min(bottom, root.height - s.bottom);
    }
    if (right <= left || bottom <= top)
        return screen;  // nonsense struts leave the screen whole rather than nothing
    return Rect{left, top, right - left, bottom - top};
}

std::unique_ptr<StrutReader> StrutReader::open(const std::string& display) {
    auto connection = XcbConnection::open(display.empty() ? nullptr : display.c_str());
    if (!connection)
        return nullptr;
    auto atoms = internAtoms(connection->get(), {"_NET_WORKAREA", "_NET_WM_STRUT_PARTIAL",
                                                 "_NET_WM_STRUT", "_NET_CLIENT_LIST"});
    if (!atoms)
        return nullptr;
    ReplyCollector collector(replyAllowance);
    PendingReply geometry(connection->get(),
                          xcb_get_geometry(connection->get(), connection->root()).sequence);
    const auto reply = collector.take(geometry);
    if (!reply.received())
        return nullptr;
    const auto* g = reply.as<xcb_get_geometry_reply_t>();
    const Size root{double(g->width), double(g->height)};
    // The constructor is private, so make_unique cannot reach it. The root size read here serves
    // every later conversion of a four-value strut.
    return std::unique_ptr<StrutReader>(
        new StrutReader(std::move(*connection), std::move(*atoms), root));
}

std::optional<std::vector<Strut>> StrutReader::strutsWithoutWorkArea() {
    xcb_connection_t* c = connection_.get();
    if (connection_.broken())
        return std::nullopt;
    ReplyCollector collector(replyAllowance);
    // Asks for zero bytes of the value because only its existence matters: the reply's type is
    // XCB_NONE when the property is absent. No reply at all also ends the call, as it leaves the
    // question open.
    PendingReply area(
        c, xcb_get_property(c, 0, connection_.root(), atoms_[workArea], XCB_ATOM_CARDINAL, 0, 0)
               .sequence);
    const auto areaReply = collector.take(area);
    if (!areaReply.received() || areaReply.as<xcb_get_property_reply_t>()->type != XCB_NONE)
        return std::nullopt;
    // Both requests go out before either reply is taken, so they share one round trip. The tree is
    // required, whereas without a client list the scan goes on with the root's children alone.
    PendingReply tree(c, xcb_query_tree(c, connection_.root()).sequence);
    PendingReply clients(
        c, xcb_get_property(c, 0, connection_.root(), atoms_[clientList], XCB_ATOM_WINDOW, 0, 4096)
               .sequence);
    const auto treeReply = collector.take(tree);
    const auto clientsReply = collector.take(clients);
    if (!treeReply.received())
        return std::nullopt;
    // A panel is a window of the root's own (awesome's bars) or a client that a reparenting
    // window manager put into a frame.
    const auto* children = xcb_query_tree_children(treeReply.as<xcb_query_tree_reply_t>());
    std::vector<xcb_window_t> windows(
        children,
        children + xcb_query_tree_children_length(treeReply.as<xcb_query_tree_reply_t>()));
    if (clientsReply.received()) {
        auto* list = clientsReply.as<xcb_get_property_reply_t>();
        if (list->type == XCB_ATOM_WINDOW && list->format == 32) {
            // Starts with the root's children, so a client that was not reparented is not queried
            // twice and its strut is not reported twice.
            std::unordered_set<xcb_window_t> seen(windows.begin(), windows.end());
            const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
            // The length is in bytes and each id takes four.
            for (int i = 0; i < xcb_get_property_value_length(list) / 4; ++i) {
                if (seen.insert(ids[i]).second)
                    windows.push_back(ids[i]);
            }
        }
    }

    // Every request goes out before the first reply is read.
    struct Requests {
        PendingReply attributes, partial, plain;
    };
    std::vector<Requests> requests;
    requests.reserve(windows.size());
    for (const xcb_window_t w : windows) {
        requests.push_back(
            {PendingReply(c, xcb_get_window_attributes(c, w).sequence),
             PendingReply(c,
                          xcb_get_property(c, 0, w, atoms_[strutPartial], XCB_ATOM_CARDINAL, 0, 12)
                              .sequence),
             PendingReply(
                 c,
                 xcb_get_property(c, 0, w, atoms_[strutPlain], XCB_ATOM_CARDINAL, 0, 4).sequence)});
    }
    // A missing reply, another type or another format gives an empty list, which strutFromValues
    // rejects by its count. That is how an absent partial strut leads on to the plain one.
    const auto cardinals = [](const RawReply& reply) {
        std::vector<std::uint32_t> values;
        if (!reply.received())
            return values;
        auto* property = reply.as<xcb_get_property_reply_t>();
        if (property->type != XCB_ATOM_CARDINAL || property->format != 32)
            return values;
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(property));
        values.assign(data, data + xcb_get_property_value_length(property) / 4);
        return values;
    };
    std::vector<Strut> struts;
    for (auto& request : requests) {
        const auto attributes = collector.take(request.attributes);
        const auto partial = collector.take(request.partial);
        const auto plain = collector.take(request.plain);
        // Gives up on the whole answer, since a list cut short would look to the caller like a
        // complete one with fewer panels.
        if (collector.stalled())
            return std::nullopt;
        // A window that is not shown keeps no room (and may be gone by now).
        if (!attributes.received() ||
            attributes.as<xcb_get_window_attributes_reply_t>()->map_state !=
                XCB_MAP_STATE_VIEWABLE) {
            continue;
        }
        // The partial form wins where a window has both.
        auto strut = strutFromValues(cardinals(partial), rootSize_);
        if (!strut)
            strut = strutFromValues(cardinals(plain), rootSize_);
        if (strut)
            struts.push_back(*strut);
    }
    return struts;
}

}  // namespace vormelo::x11
