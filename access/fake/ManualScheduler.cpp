/*
 * Runs scheduled work against a simulated clock. Both scheduling calls store an absolute due time
 * through add(), and advance() then picks tasks in due order, setting the clock to each due time
 * before it runs the work. One map holds the pending tasks, so cancelling is a plain erase that
 * ignores unknown ids.
 */
#include "access/fake/ManualScheduler.h"

#include <algorithm>

namespace vormelo {

MainThreadScheduler::TaskID ManualScheduler::schedule(Duration delay, std::function<void()> work) {
    return add(delay, Duration{0}, std::move(work));
}

MainThreadScheduler::TaskID ManualScheduler::scheduleRepeating(Duration interval,
                                                               std::function<void()> work) {
    // A repeating task with no interval would never let the clock move on.
    return add(interval, std::max(interval, Duration{1}), std::move(work));
}

MainThreadScheduler::TaskID ManualScheduler::add(Duration delay, Duration interval,
                                                 std::function<void()> work) {
    const TaskID task = nextTask_++;
    tasks_[task] = Task{now_ + std::max(delay, Duration{0}), interval, std::move(work)};
    return task;
}

void ManualScheduler::cancel(TaskID task) {
    tasks_.erase(task);
}

std::optional<MainThreadScheduler::Duration> ManualScheduler::nextDue() const {
    std::optional<Duration> earliest;
    for (const auto& [task, entry] : tasks_) {
        if (!earliest || entry.due < *earliest) {
            earliest = entry.due;
        }
    }
    if (!earliest) {
        return std::nullopt;
    }
    return *earliest - now_;
}

void ManualScheduler::advance(Duration duration) {
    const Duration target = now_ + duration;
    for (;;) {
        // The earliest due task; ties go to the one scheduled first (the lower id).
        auto next = tasks_.end();
        for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
            if (it->second.due <= target &&
                (next == tasks_.end() || it->second.due < next->second.due)) {
                next = it;
            }
        }
        if (next == tasks_.end()) {
            break;
        }
        now_ = next->second.due;
        // The work is copied, and its task moved on or erased, before the call, because the work
        // may cancel its own task and so destroy the stored function while it runs. Example: with
        // interval and due time both 10, advancing from 0 by 25 runs it at 10 and 20 and leaves it
        // due at 30.
        std::function<void()> work = next->second.work;
        if (next->second.interval > Duration{0}) {
            next->second.due += next->second.interval;
        } else {
            tasks_.erase(next);
        }
        work();
    }
    now_ = target;
}

}  // namespace vormelo
