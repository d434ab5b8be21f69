#pragma once

#include "notch/NotchSlidingPanel.h"

namespace vormelo {

// The board's panel: a sliding panel that can become the key window, so its text fields and
// buttons take the keyboard.
class VormeloPanel : public NotchSlidingPanel {
    Q_OBJECT

public:
    explicit VormeloPanel(PanelEnvironment environment = {})
        : NotchSlidingPanel(std::move(environment)) {}
    bool canBecomeKey() const override { return true; }
};

}  // namespace vormelo
