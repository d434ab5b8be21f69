#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vormelo {

// How a project's visible windows are arranged on each display. The declaration order is the
// order the user interface lists them in.
enum class WindowLayout { mainAndStack, sideBySide, grid, focus, freeform };

inline constexpr std::array<WindowLayout, 5> allWindowLayouts = {
    WindowLayout::mainAndStack, WindowLayout::sideBySide, WindowLayout::grid, WindowLayout::focus,
    WindowLayout::freeform};

// The stored form, e.g. "mainAndStack".
std::string_view rawValue(WindowLayout layout);
// The name shown to the user, e.g. "Main and stack".
std::string_view displayName(WindowLayout layout);
// The symbol name of the layout's icon.
std::string_view symbol(WindowLayout layout);
// The layout whose raw value is exactly `raw` (case-sensitive), or nothing.
std::optional<WindowLayout> windowLayoutFromRawValue(std::string_view raw);

}  // namespace vormelo
