/*
 * Maps layouts to their stored, displayed and icon names through one table, and stored names back
 * to layouts. The reverse lookup walks allWindowLayouts and compares rawValue, so a layout missing
 * from that list could be written but not read back.
 */
#include "core/WindowLayout.h"

namespace vormelo {

namespace {

struct LayoutNames {
    std::string_view raw;
    std::string_view display;
    std::string_view symbol;
};

// Indexed by the enumeration's value.
constexpr std::array<LayoutNames, 5> names = {{
    {"mainAndStack", "Main and stack", "rectangle.lefthalf.inset.filled"},
    {"sideBySide", "Side by side", "rectangle.split.3x1"},
    {"grid", "Grid", "square.grid.2x2"},
    {"focus", "Focus", "rectangle.inset.filled"},
    {"freeform", "Keep my layout", "macwindow.on.rectangle"},
}};

// The index is not checked, so the table's rows must follow the enumeration's order, and a new
// layout needs a row at the matching place.
const LayoutNames& namesOf(WindowLayout layout) {
    return names[static_cast<std::size_t>(layout)];
}

}  // namespace

std::string_view rawValue(WindowLayout layout) {
    return namesOf(layout).raw;
}
std::string_view displayName(WindowLayout layout) {
    return namesOf(layout).display;
}
std::string_view symbol(WindowLayout layout) {
    return namesOf(layout).symbol;
}

std::optional<WindowLayout> windowLayoutFromRawValue(std::string_view raw) {
    for (auto layout : allWindowLayouts) {
        if (rawValue(layout) == raw)
            return layout;
    }
    return std::nullopt;
}

}  // namespace vormelo
