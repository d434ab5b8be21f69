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
// Motion is read at most once per interval (16 ms, longer where the owner says the pointer is
// far from anything that matters): a mouse reports hundreds of moves a second, and every read of
// the position is a round trip. While a read is due, the socket does not wake the event loop: the
// events wait there and are taken all at once when the interval ends (a button then waits up to
// one interval too). A press or release first delivers the move before
// it, so that the controller sees where the pointer went before the button changed.
class X11MouseMonitor : public QObject, public MouseEventSource {
    Q_OBJECT

public:
    // The shortest and the longest wait between two reads of a moving pointer (milliseconds);
    // `motionInterval` chooses between them.
    static constexpr int shortestInterval = 16;
    static constexpr int longestInterval = 100;

    // `display` empty: $DISPLAY. An error text when the display or XInput 2.2 is unavailable.
    static Result<std::unique_ptr<X11MouseMonitor>, std::string> start(const std::string& display);
    ~X11MouseMonitor() override;

    // Events whose position could not be read (the pointer on another screen, the request
    // failed); for diagnostics.
    int unreadPositions() const { return unreadPositions_; }

private:
    X11MouseMonitor(std::unique_ptr<x11::RawPointerInput> buttons,
                    std::unique_ptr<x11::RawPointerInput> motion);
    void rawEvent(x11::RawPointerEvent kind, int button);
    // The interval is over: take the events that waited, then deliver the move.
    void intervalEnded();
    // `leftHeldBefore`: the left button's state when the move happened, when a button event
    // has changed it since; read with the position otherwise.
    void deliverMotion(std::optional<bool> leftHeldBefore = std::nullopt);
    void deliverButton(MouseEventType type);
    // The pointer in framework coordinates and whether the left button is held.
    bool readPointer(Point& location, bool& leftHeld);
    // Asks the owner how long to wait before the next read, after a read at `location`.
    void chooseInterval(Point location);

    std::unique_ptr<x11::RawPointerInput> input_;   // buttons; also reads the pointer
    std::unique_ptr<x11::RawPointerInput> motion_;  // moves, sampled
    QTimer motionTimer_;
    bool motionPending_ = false;  // a move not delivered yet
    bool draining_ = false;       // taking the events that waited for the interval's end
    int unreadPositions_ = 0;
};

}  // namespace vormelo
