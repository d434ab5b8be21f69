#pragma once

// Small helpers shared by the files of X11AccessibilityClient.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "access/AXError.h"
#include "access/x11/X11Reply.h"

namespace vormelo::x11::support {

// EWMH source indication: a pager or similar tool acting for the user.
inline constexpr std::uint32_t sourcePager = 2;
// EWMH _NET_WM_STATE actions.
inline constexpr std::uint32_t stateRemove = 0;
inline constexpr std::uint32_t stateAdd = 1;
// ICCCM 4.1.4 IconicState.
inline constexpr std::uint32_t iconicState = 3;
// Longest window list read (_NET_CLIENT_LIST, _NET_CLIENT_LIST_STACKING), in windows.
inline constexpr std::uint32_t largestClientList = 65536;

inline bool contains(const std::vector<std::uint32_t>& list, std::uint32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

template <typename Element>
std::vector<xcb_window_t> windowsOf(const std::vector<Element>& elements) {
    std::vector<xcb_window_t> windows;
    windows.reserve(elements.size());
    for (const auto& element : elements) {
        windows.push_back(element.window);
    }
    return windows;
}

inline Clock::time_point deadlineIn(std::chrono::milliseconds allowance) {
    return Clock::now() + allowance;
}

// The code a failed request stands for.
inline AXError codeFor(const RawReply& reply) {
    switch (reply.status) {
        case ReplyStatus::received:
            return AXError::success;
        case ReplyStatus::late:
            return AXError::cannotComplete;
        case ReplyStatus::lost:
            return AXError::apiDisabled;
        case ReplyStatus::failed:
            if (reply.windowGone()) {
                return AXError::invalidUIElement;
            }
            return reply.errorCode == XCB_VALUE ? AXError::illegalArgument : AXError::failure;
    }
    return AXError::failure;
}

}  // namespace vormelo::x11::support
