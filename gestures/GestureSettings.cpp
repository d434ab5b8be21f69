/*
 * Hands the swipe settings to the controller; of the return project it passes only whether there
 * is one, not its identifier.
 */
#include "gestures/GestureSettings.h"

#include "gestures/TrackpadGestureController.h"

namespace vormelo {

void configureGestures(TrackpadGestureController& controller, const PersistentState& state) {
    controller.configure(state.settings.projectSwipeEnabled, state.settings.projectSwipeThreshold,
                         state.settings.projectSwipeReversed,
                         state.unassignedReturnProjectID().has_value());
}

}  // namespace vormelo
