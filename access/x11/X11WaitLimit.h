#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

#include "access/x11/X11Reply.h"

namespace vormelo::x11 {

// When the waits for the window manager end besides their own deadlines: at the end of an
// overall budget (all the waits of one batch together), or at once after an interrupt (quitting
// does not wait for a batch). The worker thread waits and the main thread interrupts: an
// interrupt wakes a wait in progress through a descriptor that the wait polls along with the
// connection, and it holds until resume().
class X11WaitLimit {
public:
    X11WaitLimit();
    ~X11WaitLimit();
    X11WaitLimit(const X11WaitLimit&) = delete;
    X11WaitLimit& operator=(const X11WaitLimit&) = delete;

    // Waits end by `end` at the latest (nothing: only by their own deadlines).
    void limitTo(std::optional<Clock::time_point> end);
    void interrupt();
    void resume();
    bool interrupted() const { return interrupted_.load(); }
    // `end`, brought forward to the budget's end; a time long past when interrupted.
    Clock::time_point clamp(Clock::time_point end) const;
    // `end`, or a time long past when interrupted: for a wait the budget does not cover.
    Clock::time_point clampToInterrupt(Clock::time_point end) const;
    // Readable while interrupted; -1 when no descriptor could be made (a wait then notices an
    // interrupt within its poll slice).
    int wakeDescriptor() const { return wake_; }

private:
    mutable std::mutex mutex_;
    std::optional<Clock::time_point> end_;
    std::atomic<bool> interrupted_{false};
    int wake_ = -1;
};

}  // namespace vormelo::x11
