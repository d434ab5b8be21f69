#pragma once

#include <QObject>
#include <memory>
#include <string>

#include "access/x11/X11RawPointerInput.h"
#include "app/ClickMonitor.h"
#include "core/Result.h"

namespace vormelo {

// Watches button presses everywhere on the display through XInput 2 raw events (their own
// connection, x11::RawPointerInput) and reads the pointer's position for each. A click that
// closes another program's menu still counts. Wheel "buttons" 4 to 7 are scrolling, not presses,
// and are left out.
class X11ClickMonitor : public QObject, public GlobalClickMonitor {
    Q_OBJECT

public:
    // `display` empty: $DISPLAY. An error text when the display, XInput 2.2 or the selection of
    // the events is not available.
    static Result<std::unique_ptr<X11ClickMonitor>, std::string> start(const std::string& display);
    ~X11ClickMonitor() override;

    // Presses whose position could not be read (the pointer left the screen, the request
    // failed); for diagnostics.
    int unreadPositions() const { return unreadPositions_; }
    // One round trip: the server sends every event it has before the reply.
    void deliverPending() override;

private:
    explicit X11ClickMonitor(std::unique_ptr<x11::RawPointerInput> input);
    void pressed(int button, std::uint32_t time);

    std::unique_ptr<x11::RawPointerInput> input_;
    int unreadPositions_ = 0;
};

}  // namespace vormelo
