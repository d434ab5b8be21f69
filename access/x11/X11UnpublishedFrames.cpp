#include "access/x11/X11UnpublishedFrames.h"

namespace vormelo::x11 {

namespace {

// Window managers nest a client a level or two deep (frame, then a container for the client).
constexpr int deepestNesting = 5;
constexpr double widestDecoration = 4096;

}  // namespace

std::optional<FrameExtents> extentsBetween(const Rect& frame, const Rect& client) {
    const FrameExtents extents{client.minX() - frame.minX(), frame.maxX() - client.maxX(),
                               client.minY() - frame.minY(), frame.maxY() - client.maxY()};
    for (const double side : {extents.left, extents.right, extents.top, extents.bottom}) {
        if (side < 0 || side > widestDecoration)
            return std::nullopt;
    }
    return extents;
}

void measureUnpublishedFrames(const X11Connection& connection, ReplyCollector& collector,
                              std::vector<WindowFacts>& facts) {
    xcb_connection_t* c = connection.raw();
    // The window each measured client has reached on its way up to the root, starting at the
    // client itself (a client that is a child of the root has no frame to measure).
    std::vector<std::pair<WindowFacts*, xcb_window_t>> climbing;
    for (auto& f : facts) {
        if (f.extentsUnpublished && f.clientArea && !f.invalid)
            climbing.emplace_back(&f, f.window);
    }
    std::vector<std::pair<WindowFacts*, xcb_window_t>> framed;
    for (int level = 0; level < deepestNesting && !climbing.empty(); ++level) {
        std::vector<PendingReply> trees;
        trees.reserve(climbing.size());
        for (const auto& [f, window] : climbing)
            trees.emplace_back(c, xcb_query_tree(c, window).sequence);
        std::vector<std::pair<WindowFacts*, xcb_window_t>> higher;
        for (std::size_t i = 0; i < climbing.size(); ++i) {
            const auto reply = collector.take(trees[i]);
            if (!reply.received())
                continue;  // gone, or the server is slow: the window keeps what it has
            const auto* tree = reply.as<xcb_query_tree_reply_t>();
            const bool client = climbing[i].second == climbing[i].first->window;
            if (tree->parent == tree->root) {
                if (!client)
                    framed.push_back(climbing[i]);  // else: not reparented, no decorations
            } else if (tree->parent != XCB_NONE) {
                higher.emplace_back(climbing[i].first, tree->parent);
            }
        }
        climbing = std::move(higher);
    }

    std::vector<PendingReply> geometries;
    geometries.reserve(framed.size());
    for (const auto& [f, frame] : framed)
        geometries.emplace_back(c, xcb_get_geometry(c, frame).sequence);
    for (std::size_t i = 0; i < framed.size(); ++i) {
        const auto reply = collector.take(geometries[i]);
        if (!reply.received())
            continue;
        // A child of the root: its position is in root coordinates; its border is outside it.
        const auto* g = reply.as<xcb_get_geometry_reply_t>();
        const double border = g->border_width;
        const Rect outer{double(g->x), double(g->y), g->width + 2 * border, g->height + 2 * border};
        WindowFacts& f = *framed[i].first;
        const auto extents = extentsBetween(outer, *f.clientArea);
        if (!extents)
            continue;
        f.extents = *extents;
        f.frame = outer;
        if (f.sizeHints) {
            const auto smallest = f.sizeHints->smallestSize().value_or(Size{});
            f.minimumSize = Size{smallest.width + extents->left + extents->right,
                                 smallest.height + extents->top + extents->bottom};
        }
    }
}

}  // namespace vormelo::x11
