#include "access/x11/X11AccessibilityClient.h"

#include <cmath>
#include <thread>

#include "access/x11/X11ClientSupport.h"

namespace vormelo::x11 {

using namespace support;

namespace {
// Between two reads while waiting for the window manager: it usually acts within a fraction of a
// millisecond, and a switch waits once per window, so a long pause would add up.
constexpr auto settlePollInterval = std::chrono::microseconds(200);
}  // namespace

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
        std::this_thread::sleep_for(settlePollInterval);
    }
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
    const auto sent = requestActivation(window.element.window);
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
        std::this_thread::sleep_for(settlePollInterval);
    }
    return checkWindow(window.element.window).value_or(AXError::success);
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
        sent = requestRestore(element.window);
    }
    if (!sent.received()) {
        return codeFor(sent);
    }
    const auto reached = [&](const WindowFacts& f) { return f.minimized == minimized; };
    bool done = settle(element.window, reached);
    if (!done && !minimized) {
        // The map request can go unanswered while a window manager is still adopting the window;
        // activation restores it in any case.
        sent = requestActivation(element.window);
        if (!sent.received()) {
            return codeFor(sent);
        }
        done = settle(element.window, reached);
    }
    if (!done) {
        return checkWindow(element.window).value_or(AXError::cannotComplete);
    }
    return AXError::success;
}

RawReply X11AccessibilityClient::requestRestore(xcb_window_t window) {
    xcb_connection_t* c = connection_->raw();
    PendingReply attributes(c, xcb_get_window_attributes(c, window).sequence);
    auto reply = attributes.take(deadlineIn(operationDeadline));
    if (!reply.received()) {
        return reply;
    }
    // ICCCM 4.1.4: Iconic -> Normal by mapping the window, which does not take the focus. A
    // window that is still mapped inside a hidden frame (as a window manager that replaced
    // another one adopts iconic windows) makes no map request: asking the window manager to drop
    // its hidden state restores it without taking the focus either (openbox does; the caller
    // activates the window when nothing happens).
    if (reply.as<xcb_get_window_attributes_reply_t>()->map_state == XCB_MAP_STATE_UNMAPPED) {
        return checkRequest(c, xcb_map_window_checked(c, window), deadlineIn(operationDeadline));
    }
    const auto& atoms = connection_->atoms();
    return connection_->sendRootMessage(window, atoms.netWmState,
                                        {stateRemove, atoms.netWmStateHidden, 0, sourcePager, 0},
                                        deadlineIn(operationDeadline));
}

RawReply X11AccessibilityClient::requestActivation(xcb_window_t window) {
    // EWMH _NET_ACTIVE_WINDOW: the window manager raises and focuses the window, and restores it
    // when it is minimised.
    return connection_->sendRootMessage(window, connection_->atoms().netActiveWindow,
                                        {sourcePager, XCB_CURRENT_TIME, 0, 0, 0},
                                        deadlineIn(operationDeadline));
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

}  // namespace vormelo::x11
