#include "app/x11/X11ClickMonitor.h"

#include <xcb/xinput.h>

namespace vormelo {

namespace {

bool isWheel(int button) {
    // X11 reports wheel steps as presses of buttons 4 (up), 5 (down), 6 (left) and 7 (right).
    return button >= 4 && button <= 7;
}

}  // namespace

Result<std::unique_ptr<X11ClickMonitor>, std::string> X11ClickMonitor::start(
    const std::string& display) {
    auto input = x11::RawPointerInput::open(display, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS);
    if (!input)
        return Failure{input.error()};
    return std::unique_ptr<X11ClickMonitor>(new X11ClickMonitor(std::move(input).value()));
}

X11ClickMonitor::X11ClickMonitor(std::unique_ptr<x11::RawPointerInput> input)
    : input_(std::move(input)) {
    input_->onEvent = [this](x11::RawPointerEvent kind, int button, std::uint32_t time) {
        if (kind == x11::RawPointerEvent::buttonPress && !isWheel(button))
            pressed(button, time);
    };
}

X11ClickMonitor::~X11ClickMonitor() = default;

void X11ClickMonitor::deliverPending() {
    // The answer is not needed, only that it came, after the events before it.
    (void)input_->readPointer();
    input_->readEvents();
}

void X11ClickMonitor::pressed(int button, std::uint32_t time) {
    // Raw events carry no position: ask where the pointer is now, which is where it was pressed
    // unless it moved in the meantime.
    const auto pointer = input_->readPointer();
    if (!pointer) {
        ++unreadPositions_;
        return;
    }
    if (onPress)
        onPress(QPoint(pointer->x, pointer->y), button, time);
}

}  // namespace vormelo
