#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "access/x11/X11WindowEventsSupport.h"
#include "core/Result.h"

namespace vormelo::x11 {

// The kinds of raw pointer events, as XInput 2 numbers them.
enum class RawPointerEvent : std::uint16_t { buttonPress = 15, buttonRelease = 16, motion = 17 };

// Where the pointer is (root pixels) and which buttons and modifiers are held (X's key-button
// mask).
struct PointerState {
    int x = 0;
    int y = 0;
    std::uint16_t mask = 0;
};

// XInput 2 raw pointer events of every master device on the root window, on a connection of
// its own, read when its socket has data. Raw events carry no position (readPointer asks); they
// reach us during other clients' grabs too, because we announce XI 2.2: a window manager's grab
// while it moves a window, a menu's grab.
class RawPointerInput : public QObject {
    Q_OBJECT

public:
    // `display` empty: $DISPLAY. `mask` is a set of XCB_INPUT_XI_EVENT_MASK_RAW_* bits. An error
    // text when the display, XInput 2.2 or the selection is not available.
    static Result<std::unique_ptr<RawPointerInput>, std::string> open(const std::string& display,
                                                                      std::uint32_t mask);
    ~RawPointerInput() override;

    // Every raw event, with its button (0 for motion) and the server time it happened at (ms,
    // as in every event of the same input). Called on the main thread.
    std::function<void(RawPointerEvent, int button, std::uint32_t time)> onEvent;

    // The pointer now (one round trip); none when it cannot be read (another screen, an error).
    std::optional<PointerState> readPointer();
    // Delivers every event waiting: those the socket holds, and those that came in while a reply
    // was read (they wait in xcb's queue, where the socket notifier cannot see them). Called
    // when the socket has data; call it after readPointer outside onEvent.
    void readEvents();
    // Whether the socket's data wakes the event loop. Off, events wait (in the socket) until
    // readEvents: a reader that samples the pointer anyway saves a wake-up per event.
    void setListening(bool listening);

private:
    RawPointerInput(XcbConnection connection, std::uint8_t opcode);

    XcbConnection connection_;
    std::uint8_t opcode_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool reading_ = false;
};

}  // namespace vormelo::x11
