#pragma once

#include <functional>

namespace vormelo {

// The serial queue on which blocking window access runs ("local.vormelo.accessibility"): jobs run
// one at a time, in the order they were queued. Production code uses ThreadTaskQueue; tests use
// ManualTaskQueue and run the jobs when they choose.
class SerialQueue {
public:
    virtual ~SerialQueue() = default;
    // Queues `job`; may be called from any thread.
    virtual void async(std::function<void()> job) = 0;
    // Queues `job` and waits until it (and everything queued before it) has run. Called from the
    // main thread only, never from a job.
    virtual void sync(std::function<void()> job) = 0;
};

// Hands work to the main thread: results of queued jobs come back through it. Safe to call from
// any thread; the work runs later, on the main thread, in the order it was posted.
class MainThread {
public:
    virtual ~MainThread() = default;
    virtual void post(std::function<void()> work) = 0;
};

}  // namespace vormelo
