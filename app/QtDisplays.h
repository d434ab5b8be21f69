#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "manager/Display.h"

namespace vormelo {

namespace x11 {
class StrutReader;
}

// A screen as Qt reports it, in root-window coordinates (y down).
struct ScreenGeometry {
    std::string name;
    std::optional<std::uint32_t> number;
    Rect geometry;
    Rect availableGeometry;
    bool primary = false;
};

// The screens as displays in framework coordinates (y up), each visible frame the part of its
// screen that the available geometry leaves (the whole screen when it leaves nothing), ordered so
// that converting back with
// `accessibilityFrame` gives root-window coordinates again: the first display is the primary when
// it touches the top of the desktop, else the first screen that does; the others follow in the
// order given.
std::vector<Display> displaysFromScreens(const std::vector<ScreenGeometry>& screens);

// The displays Qt knows (QScreen). The display number is the RandR output id when the screen's
// name matches an output, else absent. Qt's usable area of a screen is the window manager's
// _NET_WORKAREA; where a window manager publishes none, the panels' struts give it.
class QtDisplays : public DisplaySource {
public:
    QtDisplays();
    ~QtDisplays() override;
    std::vector<Display> displays() const override;

private:
    // RandR output ids by name, looked up again only when the set of screen names changes: the
    // displays are read on every scan.
    mutable std::vector<std::string> knownNames_;
    mutable std::map<std::string, std::uint32_t> outputs_;
    mutable std::unique_ptr<x11::StrutReader> struts_;
    mutable bool strutsTried_ = false;
};

}  // namespace vormelo
