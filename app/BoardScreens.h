#pragma once

#include <optional>
#include <vector>

#include "core/Geometry.h"
#include "notch/NotchScreen.h"

class QScreen;

namespace vormelo {

// The screens and the mouse as the board's placement sees them, in framework coordinates (y up).
class BoardScreens {
public:
    virtual ~BoardScreens() = default;
    // Every screen, in the system's order.
    virtual std::vector<NotchScreen> screens() const = 0;
    // The screen that counts as the main one; none without screens.
    virtual std::optional<NotchScreen> mainScreen() const = 0;
    virtual Point mouseLocation() const = 0;
};

class QtDisplays;
struct ScreenGeometry;

// Qt's screens (QGuiApplication::screens, the primary screen as the main one) and the cursor.
// With `displays`, each screen's visible frame is the usable area the windows are tiled in,
// else Qt's available geometry.
class QtBoardScreens : public BoardScreens {
public:
    explicit QtBoardScreens(const QtDisplays* displays = nullptr) : displays_(displays) {}
    std::vector<NotchScreen> screens() const override;
    std::optional<NotchScreen> mainScreen() const override;
    Point mouseLocation() const override;

private:
    std::vector<ScreenGeometry> usableAreas() const;
    NotchScreen described(const QScreen& screen, const std::vector<ScreenGeometry>& usable) const;
    const QtDisplays* displays_;
};

}  // namespace vormelo
