#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace vormelo {

// Delayed work on the main thread: time-outs, the periodic rescan. Production code uses the Qt
// event loop (QtMainThreadScheduler); tests use ManualScheduler and move time by hand, so that
// every rule that depends on a delay is tested without waiting.
//
// All members are called on the main thread, and the work runs there.
class MainThreadScheduler {
public:
    using Duration = std::chrono::milliseconds;
    // Names one scheduled piece of work; 0 is never used and names nothing.
    using TaskID = std::uint64_t;

    virtual ~MainThreadScheduler() = default;

    // Runs `work` once, `delay` from now.
    virtual TaskID schedule(Duration delay, std::function<void()> work) = 0;
    // Runs `work` every `interval`, the first time one interval from now, until cancelled.
    virtual TaskID scheduleRepeating(Duration interval, std::function<void()> work) = 0;
    // The work will not run (again). Unknown, finished or already cancelled tasks are ignored;
    // a task may cancel itself while it runs.
    virtual void cancel(TaskID task) = 0;
};

}  // namespace vormelo
