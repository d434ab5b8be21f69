#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <cstdint>
#include <memory>
#include <string>

#include "access/x11/X11WindowEventsSupport.h"
#include "app/ClickMonitor.h"
#include "core/Result.h"

namespace vormelo {

// Watches button presses everywhere on the display through XInput 2 raw events on the root
// window, on a connection of its own (read when its socket has data), and reads the pointer's
// position with QueryPointer for each. Raw events reach us during other clients' grabs too (we
// announce XI 2.2), so a click that closes another program's menu still counts. Wheel "buttons"
// 4 to 7 are scrolling, not presses, and are left out.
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

private:
    X11ClickMonitor(x11::XcbConnection connection, std::uint8_t inputOpcode);
    void readEvents();
    void pressed(int button);

    x11::XcbConnection connection_;
    std::uint8_t inputOpcode_;
    std::unique_ptr<QSocketNotifier> notifier_;
    int unreadPositions_ = 0;
};

}  // namespace vormelo
