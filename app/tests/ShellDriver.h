#pragma once

// Drives the running program's own windows from outside, as a user would: windows found by title
// or by owner with xdotool, frames and map states read from the X server, clicks and keys sent
// with xdotool (XTEST), so that they reach the program exactly like real input.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/DesktopSession.h"

namespace vormelo::desktop {

struct WindowAttributes {
    bool viewable = false;
    bool overrideRedirect = false;
};

class ShellDriver {
public:
    explicit ShellDriver(const DesktopSession& desktop) : desktop_(desktop) {}

    // Windows found by `xdotool search` with these arguments; none when the search fails.
    std::vector<xcb_window_t> search(const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv = {"xdotool", "search"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<xcb_window_t> windows;
        auto result = desktop_.run(argv);
        if (!result)
            return windows;
        std::istringstream lines(result->output);
        std::string line;
        while (std::getline(lines, line)) {
            char* end = nullptr;
            const unsigned long id = std::strtoul(line.c_str(), &end, 10);
            if (end != line.c_str() && id != 0)
                windows.push_back(static_cast<xcb_window_t>(id));
        }
        return windows;
    }

    // The shown window whose title is exactly `title`.
    std::optional<xcb_window_t> visibleWindowNamed(const std::string& title) const {
        auto found = search({"--onlyvisible", "--name", "^" + title + "$"});
        if (found.empty())
            return std::nullopt;
        return found.front();
    }
    std::optional<xcb_window_t> waitForVisibleWindow(const std::string& title) const {
        std::optional<xcb_window_t> window;
        waitUntil([&] { return (window = visibleWindowNamed(title)).has_value(); });
        return window;
    }

    // Nothing when the window does not exist (any more).
    std::optional<WindowAttributes> attributes(xcb_window_t window) const {
        xcb_connection_t* c = desktop_.connection();
        xcb_generic_error_t* error = nullptr;
        auto* reply =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), &error);
        free(error);
        if (reply == nullptr)
            return std::nullopt;
        WindowAttributes result{reply->map_state == XCB_MAP_STATE_VIEWABLE,
                                reply->override_redirect != 0};
        free(reply);
        return result;
    }
    bool viewable(xcb_window_t window) const {
        auto values = attributes(window);
        return values && values->viewable;
    }

    // A panel fades in while it slides in: the slide is over once _NET_WM_WINDOW_OPACITY is
    // fully opaque again (Qt sets it before the window is mapped) or absent. A window that is
    // gone is not opaque.
    bool fullyOpaque(xcb_window_t window) const {
        const xcb_atom_t opacity = desktop_.atom("_NET_WM_WINDOW_OPACITY");
        if (opacity == XCB_ATOM_NONE)
            return false;
        xcb_connection_t* c = desktop_.connection();
        xcb_generic_error_t* error = nullptr;
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, opacity, XCB_ATOM_CARDINAL, 0, 1), &error);
        free(error);
        if (reply == nullptr)
            return false;
        bool opaque = reply->type == XCB_NONE;
        if (!opaque && xcb_get_property_value_length(reply) == 4)
            opaque =
                *static_cast<const std::uint32_t*>(xcb_get_property_value(reply)) == 0xFFFFFFFFu;
        free(reply);
        return opaque;
    }

    // WM_CLASS as "instance.class"; empty when absent.
    std::string windowClass(xcb_window_t window) const {
        xcb_connection_t* c = desktop_.connection();
        xcb_generic_error_t* error = nullptr;
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), &error);
        free(error);
        if (reply == nullptr)
            return {};
        std::string value(static_cast<const char*>(xcb_get_property_value(reply)),
                          static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        free(reply);
        for (auto& ch : value) {
            if (ch == '\0')
                ch = '.';
        }
        while (!value.empty() && value.back() == '.')
            value.pop_back();
        return value;
    }

    // The managed window whose WM_CLASS contains `name`.
    std::optional<xcb_window_t> clientOfClass(const std::string& name) const {
        for (const auto window : desktop_.clientList()) {
            if (windowClass(window).find(name) != std::string::npos)
                return window;
        }
        return std::nullopt;
    }

    // The tray icon of process `pid`: its window inside the tray's frame, once shown there (the
    // tray reparents an icon before it maps it, and a click meanwhile reaches the tray).
    std::optional<OuterFrame> trayIcon(pid_t pid) const {
        const auto tray = clientOfClass("trayer");
        const auto trayFrame = tray ? desktop_.outerFrame(*tray) : std::nullopt;
        if (!trayFrame)
            return std::nullopt;
        for (const auto window : search({"--pid", std::to_string(pid)})) {
            const auto frame = desktop_.outerFrame(window);
            if (frame && frame->width > 1 && contains(*trayFrame, *frame) && viewable(window))
                return frame;
        }
        return std::nullopt;
    }

    // Whether _NET_WM_WINDOW_TYPE lists _NET_WM_WINDOW_TYPE_<type>.
    bool hasWindowType(xcb_window_t window, const std::string& type) const {
        const auto types = desktop_.property32(window, "_NET_WM_WINDOW_TYPE");
        const auto wanted = desktop_.atom("_NET_WM_WINDOW_TYPE_" + type);
        return types && std::find(types->begin(), types->end(), wanted) != types->end();
    }

    // A shown pop-up (menu) of process `pid`: Qt maps menus as override-redirect windows, as it
    // does the tray icon and the icon's tool tip, which are not menus.
    bool popupShown(pid_t pid) const { return shownPopup(pid).has_value(); }
    // The frame of that pop-up.
    std::optional<OuterFrame> shownPopup(pid_t pid) const {
        const auto icon = trayIcon(pid);
        for (const auto window : search({"--onlyvisible", "--pid", std::to_string(pid)})) {
            auto values = attributes(window);
            const auto frame = desktop_.outerFrame(window);
            if (values && values->viewable && values->overrideRedirect && frame != icon &&
                !hasWindowType(window, "TOOLTIP")) {
                return frame;
            }
        }
        return std::nullopt;
    }

    void click(int x, int y, int button = 1) const {
        auto result = desktop_.run({"xdotool", "mousemove", std::to_string(x), std::to_string(y),
                                    "click", std::to_string(button)});
        EXPECT_TRUE(result && result->exitCode == 0) << "xdotool click at " << x << "," << y;
    }
    void key(const std::string& keys) const {
        auto result = desktop_.run({"xdotool", "key", keys});
        EXPECT_TRUE(result && result->exitCode == 0) << "xdotool key " << keys;
    }

private:
    static bool contains(const OuterFrame& outer, const OuterFrame& inner) {
        return inner.x >= outer.x && inner.y >= outer.y &&
               inner.x + inner.width <= outer.x + outer.width &&
               inner.y + inner.height <= outer.y + outer.height;
    }

    const DesktopSession& desktop_;
};

}  // namespace vormelo::desktop
