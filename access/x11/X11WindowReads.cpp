#include "access/x11/X11WindowReads.h"

#include <algorithm>
#include <limits>

namespace vormelo::x11 {

namespace {

// EWMH: _NET_WM_DESKTOP of a window shown on every desktop.
constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

// Enough 32-bit words for the longest title kept, and a NUL.
constexpr std::uint32_t titleWords = maximumTextBytes / 4 + 1;

bool contains(const std::vector<std::uint32_t>& list, std::uint32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::optional<std::string> nonEmptyText(std::optional<std::string> text) {
    if (text && text->empty()) {
        return std::nullopt;
    }
    return text;
}

// The client's area and the outer frame around it, from the geometry and the position on the root
// and the decorations already in `facts`; nothing when either reply is missing.
void setFrame(WindowFacts& facts, const RawReply& geometry, const RawReply& position) {
    facts.clientArea.reset();
    facts.frame.reset();
    if (!geometry.received() || !position.received()) {
        return;
    }
    const auto& extents = facts.extents;
    const auto* size = geometry.as<xcb_get_geometry_reply_t>();
    const auto* origin = position.as<xcb_translate_coordinates_reply_t>();
    facts.clientArea = Rect{double(origin->dst_x), double(origin->dst_y), double(size->width),
                            double(size->height)};
    facts.frame = extents.around(*facts.clientArea);
}

}  // namespace

PropertyBytes propertyBytes(const RawReply& reply) {
    if (!reply.received()) {
        return {};
    }
    auto* property = reply.as<xcb_get_property_reply_t>();
    const auto length = xcb_get_property_value_length(property);
    return {property->type, property->format,
            std::string_view(static_cast<const char*>(xcb_get_property_value(property)),
                             static_cast<std::size_t>(std::max(length, 0))),
            property->bytes_after};
}

std::optional<std::vector<std::uint32_t>> atomList(const RawReply& reply) {
    if (!reply.received()) {
        return std::nullopt;
    }
    const auto bytes = propertyBytes(reply);
    if (!bytes.exists()) {
        return std::vector<std::uint32_t>{};
    }
    return decodeCardinals(bytes, XCB_ATOM_ATOM);
}

WindowRequests WindowRequests::send(const X11Connection& connection, xcb_window_t window) {
    const auto& atoms = connection.atoms();
    xcb_connection_t* c = connection.raw();
    WindowRequests requests;
    requests.window_ = window;
    auto& r = requests.replies_;
    r[pid] = connection.getProperty(window, atoms.netWmPid, 1);
    r[wmState] = connection.getProperty(window, atoms.wmState, 2);
    r[netWmState] = connection.getProperty(window, atoms.netWmState, 64);
    r[desktop] = connection.getProperty(window, atoms.netWmDesktop, 1);
    r[windowType] = connection.getProperty(window, atoms.netWmWindowType, 32);
    r[transientFor] = connection.getProperty(window, XCB_ATOM_WM_TRANSIENT_FOR, 1);
    r[allowedActions] = connection.getProperty(window, atoms.netWmAllowedActions, 64);
    r[frameExtents] = connection.getProperty(window, atoms.netFrameExtents, 4);
    r[normalHints] = connection.getProperty(window, XCB_ATOM_WM_NORMAL_HINTS, 18);
    r[netWmName] = connection.getProperty(window, atoms.netWmName, titleWords);
    r[wmName] = connection.getProperty(window, XCB_ATOM_WM_NAME, titleWords);
    r[wmClass] = connection.getProperty(window, XCB_ATOM_WM_CLASS, 256);
    r[gtkApplicationId] = connection.getProperty(window, atoms.gtkApplicationId, 256);
    r[kdeDesktopFile] = connection.getProperty(window, atoms.kdeNetWmDesktopFile, 256);
    r[clientMachine] = connection.getProperty(window, XCB_ATOM_WM_CLIENT_MACHINE, 256);
    r[hiddenMark] = connection.getProperty(window, atoms.vormeloHidden, hiddenMarkWords);
    r[geometry] = PendingReply(c, xcb_get_geometry(c, window).sequence);
    r[position] =
        PendingReply(c, xcb_translate_coordinates(c, window, connection.root(), 0, 0).sequence);
    return requests;
}

WindowRequests WindowRequests::sendStates(const X11Connection& connection, xcb_window_t window) {
    const auto& atoms = connection.atoms();
    xcb_connection_t* c = connection.raw();
    auto requests = sendMinimizedState(connection, window);
    auto& r = requests.replies_;
    r[frameExtents] = connection.getProperty(window, atoms.netFrameExtents, 4);
    r[normalHints] = connection.getProperty(window, XCB_ATOM_WM_NORMAL_HINTS, 18);
    r[geometry] = PendingReply(c, xcb_get_geometry(c, window).sequence);
    r[position] =
        PendingReply(c, xcb_translate_coordinates(c, window, connection.root(), 0, 0).sequence);
    return requests;
}

WindowRequests WindowRequests::sendFrame(const X11Connection& connection, xcb_window_t window) {
    xcb_connection_t* c = connection.raw();
    WindowRequests requests;
    requests.window_ = window;
    auto& r = requests.replies_;
    r[geometry] = PendingReply(c, xcb_get_geometry(c, window).sequence);
    r[position] =
        PendingReply(c, xcb_translate_coordinates(c, window, connection.root(), 0, 0).sequence);
    return requests;
}

WindowRequests WindowRequests::sendMinimizedState(const X11Connection& connection,
                                                  xcb_window_t window) {
    const auto& atoms = connection.atoms();
    xcb_connection_t* c = connection.raw();
    WindowRequests requests;
    requests.window_ = window;
    auto& r = requests.replies_;
    r[wmState] = connection.getProperty(window, atoms.wmState, 2);
    r[netWmState] = connection.getProperty(window, atoms.netWmState, 64);
    r[desktop] = connection.getProperty(window, atoms.netWmDesktop, 1);
    r[allowedActions] = connection.getProperty(window, atoms.netWmAllowedActions, 64);
    r[attributes] = PendingReply(c, xcb_get_window_attributes(c, window).sequence);
    return requests;
}

WindowFacts WindowRequests::collect(const X11Connection& connection, ReplyCollector& collector,
                                    const WindowManagerFacts& manager) {
    const auto& atoms = connection.atoms();
    WindowFacts facts;
    facts.window = window_;
    std::array<RawReply, fieldCount> raw;
    for (std::size_t i = 0; i < fieldCount; ++i) {
        if (!replies_[i].pending()) {
            continue;  // not asked for (sendStates, sendMinimizedState)
        }
        raw[i] = collector.take(replies_[i]);
        if (raw[i].windowGone()) {
            facts.invalid = true;
        }
        if (raw[i].status == ReplyStatus::late || raw[i].status == ReplyStatus::lost) {
            facts.late = true;
            if (i == netWmName || i == wmName) {
                facts.titleLate = true;
            }
        }
    }

    // EWMH: _NET_WM_PID names a process of the machine in WM_CLIENT_MACHINE; a window shown
    // from another machine has no process here.
    const auto machine = decodeText(propertyBytes(raw[clientMachine]), XCB_ATOM_STRING,
                                    atoms.utf8String, atoms.compoundText);
    const bool local = !machine || machine->empty() || *machine == connection.hostName();
    if (const auto value = decodeCardinal(propertyBytes(raw[pid]), XCB_ATOM_CARDINAL);
        local && value && *value >= 1 && *value <= std::numeric_limits<std::int32_t>::max()) {
        facts.pid = static_cast<std::int32_t>(*value);
    }

    // Minimised: ICCCM WM_STATE decides, as every window manager writes it when it maps or
    // unmaps a client; a Normal window is shown, whatever hidden flag a window manager left on it
    // (fvwm, JWM). An Iconic window is minimised unless it merely sits on another desktop
    // (openbox makes those Iconic too, without the EWMH hidden flag); cwm and matchbox set no
    // hidden flag on the windows they iconify. Without WM_STATE the hidden flag tells.
    const auto states = atomList(raw[netWmState]);
    facts.wmState = decodeWmState(propertyBytes(raw[wmState]), atoms.wmState);
    const bool hidden = states && contains(*states, atoms.netWmStateHidden);
    if (facts.wmState == WmState::normal) {
        facts.minimized = false;
    } else if (facts.wmState == WmState::iconic) {
        const auto onDesktop = decodeCardinal(propertyBytes(raw[desktop]), XCB_ATOM_CARDINAL);
        // matchbox puts the windows it iconifies on a desktop past the last one.
        const bool elsewhere = onDesktop && manager.currentDesktop && *onDesktop != allDesktops &&
                               *onDesktop != *manager.currentDesktop &&
                               (!manager.desktopCount || *onDesktop < *manager.desktopCount);
        facts.minimized = hidden || !elsewhere;
    } else if (states) {
        facts.minimized = hidden;
    } else if (facts.wmState) {
        facts.minimized = false;  // withdrawn, with no state of the window manager's
    }
    if (states) {
        facts.fullScreen = contains(*states, atoms.netWmStateFullscreen);
        facts.maximized = contains(*states, atoms.netWmStateMaximizedVert) ||
                          contains(*states, atoms.netWmStateMaximizedHorz);
    }

    // EWMH: the first listed type is the preferred one; a transient window without a type is a
    // dialog. A window that keeps out of the task bar is a panel or a tool of its program's (or
    // of the window manager's), not one the user switches among.
    const auto types = atomList(raw[windowType]).value_or(std::vector<std::uint32_t>{});
    const auto transient = decodeCardinal(propertyBytes(raw[transientFor]), XCB_ATOM_WINDOW);
    const bool skipsTaskbar = states && contains(*states, atoms.netWmStateSkipTaskbar);
    facts.standard = (types.empty() || types.front() == atoms.netWmWindowTypeNormal) &&
                     (!transient || *transient == XCB_NONE) && !skipsTaskbar;

    const auto hintsBytes = propertyBytes(raw[normalHints]);
    const auto hints = hintsBytes.exists() ? decodeSizeHints(hintsBytes, XCB_ATOM_WM_SIZE_HINTS)
                                           : std::optional<SizeHints>(SizeHints{});
    const auto actions = atomList(raw[allowedActions]);
    const bool publishesActions = actions && !actions->empty();
    const auto allows = [&](xcb_atom_t action) {
        return !publishesActions || contains(*actions, action);
    };
    facts.minimizeUnlisted = !publishesActions || !contains(*actions, atoms.netWmActionMinimize);
    facts.minimizable = !facts.minimizeUnlisted || manager.unlistedMinimizes;
    facts.movable = allows(atoms.netWmActionMove);
    facts.resizable = allows(atoms.netWmActionResize) && !(hints && hints->fixedSize());

    facts.extents = decodeFrameExtents(propertyBytes(raw[frameExtents]), XCB_ATOM_CARDINAL)
                        .value_or(FrameExtents{});
    const auto& extents = facts.extents;
    setFrame(facts, raw[geometry], raw[position]);
    // Without _NET_FRAME_EXTENTS (pekwm, Blackbox, Sawfish, ctwm) the decorations are those of
    // the frame the client sits in, measured afterwards (measureUnpublishedFrames): the window
    // tree is read only for such windows, never on the scans of a window manager that publishes.
    facts.extentsUnpublished =
        raw[frameExtents].received() && !propertyBytes(raw[frameExtents]).exists();
    if (raw[attributes].received()) {
        facts.mapped = raw[attributes].as<xcb_get_window_attributes_reply_t>()->map_state !=
                       XCB_MAP_STATE_UNMAPPED;
    }
    if (hints && raw[normalHints].received()) {
        facts.sizeHints = hints;
        const auto smallest = hints->smallestSize().value_or(Size{});
        facts.minimumSize = Size{smallest.width + extents.left + extents.right,
                                 smallest.height + extents.top + extents.bottom};
    }

    // Title: _NET_WM_NAME (UTF-8), else the ICCCM WM_NAME. Both absent is an empty title.
    const auto netName =
        nonEmptyText(decodeUtf8Text(propertyBytes(raw[netWmName]), atoms.utf8String));
    const auto legacyBytes = propertyBytes(raw[wmName]);
    const auto legacyName =
        decodeText(legacyBytes, XCB_ATOM_STRING, atoms.utf8String, atoms.compoundText);
    if (netName) {
        facts.title = netName;
    } else if (legacyName) {
        facts.title = legacyName;
    } else if (raw[wmName].received() && !legacyBytes.exists()) {
        facts.title = std::string();
    }

    facts.wmClass = decodeWmClass(propertyBytes(raw[wmClass]), XCB_ATOM_STRING);
    facts.applicationId =
        nonEmptyText(decodeUtf8Text(propertyBytes(raw[gtkApplicationId]), atoms.utf8String));
    if (!facts.applicationId) {
        facts.applicationId =
            nonEmptyText(decodeUtf8Text(propertyBytes(raw[kdeDesktopFile]), atoms.utf8String));
    }
    facts.hiddenMark = decodeHiddenMark(propertyBytes(raw[hiddenMark]), XCB_ATOM_STRING);
    return facts;
}

WindowFacts WindowRequests::collectFrame(ReplyCollector& collector, WindowFacts earlier) {
    WindowFacts facts = std::move(earlier);
    facts.window = window_;
    const auto geometryReply = collector.take(replies_[geometry]);
    const auto positionReply = collector.take(replies_[position]);
    for (const auto* reply : {&geometryReply, &positionReply}) {
        if (reply->windowGone()) {
            facts.invalid = true;
        }
        if (reply->status == ReplyStatus::late || reply->status == ReplyStatus::lost) {
            facts.late = true;
        }
    }
    setFrame(facts, geometryReply, positionReply);
    return facts;
}

}  // namespace vormelo::x11
