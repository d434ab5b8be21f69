#pragma once

#include <optional>
#include <vector>

#include "core/Geometry.h"
#include "notch/NotchScreen.h"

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

// Qt's screens (QGuiApplication::screens, the primary screen as the main one) and the cursor.
class QtBoardScreens : public BoardScreens {
public:
    std::vector<NotchScreen> screens() const override;
    std::optional<NotchScreen> mainScreen() const override;
    Point mouseLocation() const override;
};

}  // namespace vormelo
