/*
 * Folds an overall end time and an interrupt flag into the deadlines of waits. The mutex guards
 * only the end time; the flag is atomic, so interrupt() never waits for the lock.
 */
#include "access/x11/X11WaitLimit.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace vormelo::x11 {

X11WaitLimit::X11WaitLimit() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

X11WaitLimit::~X11WaitLimit() {
    if (wake_ >= 0) {
        close(wake_);
    }
}

void X11WaitLimit::limitTo(std::optional<Clock::time_point> end) {
    std::lock_guard guard(mutex_);
    end_ = end;
}

void X11WaitLimit::interrupt() {
    interrupted_ = true;
    // The flag is already set here, so a wait woken by the descriptor finds it.
    if (wake_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
    }
}

void X11WaitLimit::resume() {
    interrupted_ = false;
    if (wake_ >= 0) {
        std::uint64_t count = 0;
        // One read resets the counter however many interrupts added to it, and returns at once
        // when there were none.
        [[maybe_unused]] const auto read = ::read(wake_, &count, sizeof count);
    }
}

Clock::time_point X11WaitLimit::clamp(Clock::time_point end) const {
    if (interrupted_) {
        return Clock::time_point::min();  // passed already
    }
    std::lock_guard guard(mutex_);
    return end_ ? std::min(end, *end_) : end;
}

Clock::time_point X11WaitLimit::clampToInterrupt(Clock::time_point end) const {
    return interrupted_ ? Clock::time_point::min() : end;
}

}  // namespace vormelo::x11
