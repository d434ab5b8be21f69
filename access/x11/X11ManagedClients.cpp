/*
 * Narrows a raw list of window ids to the ones a window manager looks after. distinctClients drops
 * useless ids without asking the server, checkClients gathers facts about the remaining windows
 * over two round trips, and isManagedClient judges those facts without X traffic. Results are
 * matched by position: the answers and traits run parallel to the window list, and the second trip
 * works on indices into it. A late or lost reply gives unknown, so a slow server is not mistaken
 * for a closed window.
 */
#include "access/x11/X11ManagedClients.h"

#include <unordered_set>

#include "access/x11/X11WindowReads.h"

namespace vormelo::x11 {

std::vector<xcb_window_t> distinctClients(const std::vector<std::uint32_t>& listed,
                                          xcb_window_t root, std::size_t limit) {
    std::vector<xcb_window_t> windows;
    std::unordered_set<xcb_window_t> seen;
    for (const auto window : listed) {
        // The limit counts accepted windows, not entries read: with a limit of 2, the list 5, 5,
        // 7, 9 gives 5, 7.
        if (windows.size() >= limit) {
            break;
        }
        if (window == XCB_NONE || window == root || !seen.insert(window).second) {
            continue;
        }
        windows.push_back(window);
    }
    return windows;
}

bool isManagedClient(const ClientTraits& traits, xcb_window_t root) {
    if (!traits.exists || traits.overrideRedirect) {
        return false;
    }
    // An explicit Normal or Iconic settles the matter, so such a client needs neither WM_CLASS nor
    // a mapped window.
    if (traits.wmState == WmState::normal || traits.wmState == WmState::iconic) {
        return true;
    }
    // Withdrawn is a veto even for a mapped window with a class; an unset state goes on to the
    // structural test below.
    if (traits.wmState == WmState::withdrawn || !traits.hasClass) {
        return false;
    }
    const bool inFrame = traits.parent != XCB_NONE && traits.parent != root;
    return inFrame || traits.mapped;
}

std::vector<ClientCheck> checkClients(xcb_connection_t* connection, xcb_window_t root,
                                      xcb_atom_t wmStateAtom,
                                      const std::vector<xcb_window_t>& windows,
                                      ReplyCollector& collector) {
    // Starting from unmanaged means that each window skipped below without an assignment is
    // reported as gone or not a client.
    std::vector<ClientCheck> checks(windows.size(), ClientCheck::unmanaged);
    std::vector<ClientTraits> traits(windows.size());

    // First round trip: one small request per window, so that a list of ids that name no
    // window costs one error each.
    std::vector<PendingReply> attributes;
    attributes.reserve(windows.size());
    for (const auto window : windows) {
        // Sending stays in a loop apart from reading: waiting for each reply here would turn one
        // round trip for 100 windows into 100.
        attributes.emplace_back(connection, xcb_get_window_attributes(connection, window).sequence);
    }
    std::vector<std::size_t> existing;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto reply = collector.take(attributes[i]);
        if (reply.status == ReplyStatus::late || reply.status == ReplyStatus::lost) {
            checks[i] = ClientCheck::unknown;
            continue;
        }
        if (!reply.received()) {
            continue;  // gone (or never was a window)
        }
        const auto* read = reply.as<xcb_get_window_attributes_reply_t>();
        traits[i].exists = true;
        traits[i].overrideRedirect = read->override_redirect != 0;
        traits[i].mapped = read->map_state != XCB_MAP_STATE_UNMAPPED;
        // Override-redirect windows are already decided, so they cost no further requests.
        if (!traits[i].overrideRedirect) {
            existing.push_back(i);
        }
    }

    // Second round trip, for the windows that may be clients.
    struct Placement {
        PendingReply tree;
        PendingReply state;
        PendingReply wmClass;
    };
    std::vector<Placement> placements;
    placements.reserve(existing.size());
    for (const auto i : existing) {
        const auto window = windows[i];
        placements.push_back(
            {PendingReply(connection, xcb_query_tree(connection, window).sequence),
             PendingReply(connection, xcb_get_property(connection, 0, window, wmStateAtom,
                                                       XCB_GET_PROPERTY_TYPE_ANY, 0, 2)
                                          .sequence),
             // No value is needed, only whether the property is there: a length of 0.
             PendingReply(connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS,
                                                       XCB_GET_PROPERTY_TYPE_ANY, 0, 0)
                                          .sequence)});
    }
    for (std::size_t k = 0; k < existing.size(); ++k) {
        const auto i = existing[k];
        const auto tree = collector.take(placements[k].tree);
        const auto state = collector.take(placements[k].state);
        const auto wmClass = collector.take(placements[k].wmClass);
        const auto late = [](const RawReply& reply) {
            return reply.status == ReplyStatus::late || reply.status == ReplyStatus::lost;
        };
        // One missing answer is enough for unknown. Judging by partial facts could call a managed
        // window unmanaged, for instance when only its WM_STATE is late.
        if (late(tree) || late(state) || late(wmClass)) {
            checks[i] = ClientCheck::unknown;
            continue;
        }
        if (!tree.received()) {
            continue;  // gone since the first round trip
        }
        traits[i].parent = tree.as<xcb_query_tree_reply_t>()->parent;
        traits[i].wmState = decodeWmState(propertyBytes(state), wmStateAtom);
        // The reply names the property's type even when no bytes were requested, so presence shows
        // in the type and not in the data.
        traits[i].hasClass = propertyBytes(wmClass).exists();
        checks[i] =
            isManagedClient(traits[i], root) ? ClientCheck::managed : ClientCheck::unmanaged;
    }
    return checks;
}

}  // namespace vormelo::x11
