#pragma once

#include <map>
#include <optional>
#include <utility>

#include "access/MainThreadScheduler.h"

namespace vormelo {

// A MainThreadScheduler whose clock moves only when a test says so. Work runs inside advance(),
// in the order of its due times (equal times in the order of scheduling), each with the clock set
// to its due time; work scheduled meanwhile runs in the same call when it falls due in time.
class ManualScheduler : public MainThreadScheduler {
public:
    TaskID schedule(Duration delay, std::function<void()> work) override;
    TaskID scheduleRepeating(Duration interval, std::function<void()> work) override;
    void cancel(TaskID task) override;

    // Moves the clock forward by `duration`, running everything that falls due.
    void advance(Duration duration);
    // Time since the scheduler was made.
    Duration now() const { return now_; }
    // Scheduled tasks that have neither run (one-shot) nor been cancelled.
    std::size_t pendingCount() const { return tasks_.size(); }
    // Time until the next task is due; nothing when none is pending.
    std::optional<Duration> nextDue() const;

private:
    struct Task {
        Duration due;
        Duration interval;  // zero: one-shot
        std::function<void()> work;
    };

    TaskID add(Duration delay, Duration interval, std::function<void()> work);

    std::map<TaskID, Task> tasks_;
    Duration now_{0};
    TaskID nextTask_ = 1;
};

}  // namespace vormelo
