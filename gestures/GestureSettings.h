#pragma once

#include "core/PersistentState.h"

namespace vormelo {

class TrackpadGestureController;

// Configures the gestures from the state, as the application does for every value of the window
// manager's state: the three swipe settings, and whether a downward swipe has a project to go
// back to.
void configureGestures(TrackpadGestureController& controller, const PersistentState& state);

}  // namespace vormelo
