#pragma once

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "access/x11/X11RawPointerInput.h"
#include "core/Result.h"
#include "notch/MouseEvents.h"

namespace vormelo {

// The mouse events of the whole desktop: XInput 2 raw button and motion events (their own
// connection, x11::RawPointerInput), with the pointer's position and whether the left button is
// held read from the server. Raw events reach us while the window manager holds its grab during
// a title-bar move, which is when the drag-to-project panel matters.
//
// Motion is read at most once per `motionInterval`: a mouse reports hundreds of moves a second,
// and every read of the position is a round trip. A press or release first delivers the move
// still waiting, so that the controller sees where the pointer went before the button changed.
class X11MouseMonitor : public QObject, public MouseEventSource {
    Q_OBJECT

public:
    static constexpr int motionInterval = 16;  // milliseconds

    // `display` empty: $DISPLAY. An error text when the display or XInput 2.2 is unavailable.
    static Result<std::unique_ptr<X11MouseMonitor>, std::string> start(const std::string& display);
    ~X11MouseMonitor() override;

    // Events whose position could not be read (the pointer on another screen, the request
    // failed); for diagnostics.
    int unreadPositions() const { return unreadPositions_; }

private:
    explicit X11MouseMonitor(std::unique_ptr<x11::RawPointerInput> input);
    void rawEvent(x11::RawPointerEvent kind, int button);
    // `leftHeldBefore`: the left button's state when the move happened, when a button event
    // has changed it since; read with the position otherwise.
    void deliverMotion(std::optional<bool> leftHeldBefore = std::nullopt);
    void deliverButton(MouseEventType type);
    // The pointer in framework coordinates and whether the left button is held.
    bool readPointer(Point& location, bool& leftHeld);

    std::unique_ptr<x11::RawPointerInput> input_;
    QTimer motionTimer_;
    int unreadPositions_ = 0;
};

}  // namespace vormelo
