#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "core/Geometry.h"

namespace vormelo {

// The mouse events the drag-to-project controller watches.
enum class MouseEventType { leftMouseDown, leftMouseUp, mouseMoved, leftMouseDragged };

struct MouseEvent {
    MouseEventType type = MouseEventType::mouseMoved;
    // Where the pointer is, in framework coordinates (y up, NotchScreen.h).
    Point location;
    // The Vormelo window the event was delivered to; null for events of other programs' windows.
    QPointer<QWidget> window;
};

// A stream of mouse events: the whole desktop's (the global monitor) or those of Vormelo's own
// windows (the local monitor). Events arrive on the main thread; the monitor stops when it is
// destroyed.
class MouseEventSource {
public:
    virtual ~MouseEventSource() = default;
    std::function<void(const MouseEvent&)> onEvent;
    // How long a source that samples a moving pointer may wait before it reads it again, in
    // milliseconds, asked with the pointer just read; its own shortest when absent.
    std::function<int(Point location)> motionInterval;

protected:
    void deliver(const MouseEvent& event) {
        if (onEvent)
            onEvent(event);
    }
};

}  // namespace vormelo
