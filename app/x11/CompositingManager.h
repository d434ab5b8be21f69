#pragma once

#include <optional>
#include <string>

namespace vormelo {

// Whether a compositing manager runs on the display's default screen: EWMH says it owns the
// selection _NET_WM_CM_S<screen number>. Nothing when the display cannot be asked. `display`
// empty: $DISPLAY.
std::optional<bool> compositingManagerRunning(const std::string& display);

}  // namespace vormelo
