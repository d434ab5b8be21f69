#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "manager/Display.h"

namespace vormelo {

namespace x11 {
class PanelRoomReader;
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
// name matches an output, else absent. Each display's usable area is its own: the display less
// the struts of the panels that reach into it, within the window manager's work area where that
// describes this display (x11::usableAreas). Qt's own answer, the one work area of the whole
// desktop cut to each screen, is used only when the panels cannot be read.
class QtDisplays : public DisplaySource {
public:
    QtDisplays();
    ~QtDisplays() override;
    std::vector<Display> displays() const override;
    // The same screens in root-window coordinates (y down), in Qt's order.
    std::vector<ScreenGeometry> screens() const;
    // Calls `changed` (later, on the main thread) whenever Qt adds, removes or resizes a screen.
    void watch(std::function<void()> changed);

private:
    // RandR output ids by name, looked up again only when the set of screen names changes: the
    // displays are read on every scan.
    mutable std::vector<std::string> knownNames_;
    mutable std::map<std::string, std::uint32_t> outputs_;
    mutable std::unique_ptr<x11::PanelRoomReader> panelRoom_;
    mutable bool panelRoomTried_ = false;
};

}  // namespace vormelo
