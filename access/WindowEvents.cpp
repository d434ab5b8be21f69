/*
 * Connects one observer to both the desktop and the active-window signal.
 */
#include "access/WindowEvents.h"

namespace vormelo {

void WindowEventsSpaceChanges::startObserving(std::function<void()> onChange) {
    // Otherwise the old connections would stay live after their handles are overwritten.
    stopObserving();
    desktop_ = QObject::connect(&events_, &WindowEvents::activeSpaceChanged, &events_, onChange);
    activeWindow_ =
        QObject::connect(&events_, &WindowEvents::activeWindowChanged, &events_, onChange);
}

void WindowEventsSpaceChanges::stopObserving() {
    QObject::disconnect(desktop_);
    QObject::disconnect(activeWindow_);
}

}  // namespace vormelo
