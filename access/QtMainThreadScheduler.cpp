/*
 * Runs each task on its own QTimer, kept in timers_ under its ID until a one-shot fires or the
 * task is cancelled. Both public schedule calls go through start() and differ only in the
 * repeating flag. A timer whose own timeout may be running is freed with deleteLater().
 */
#include "access/QtMainThreadScheduler.h"

namespace vormelo {

QtMainThreadScheduler::~QtMainThreadScheduler() {
    // Deleting a timer drops its connection, so no lambda can run later with a dangling this.
    for (auto& [task, timer] : timers_) {
        delete timer;
    }
}

MainThreadScheduler::TaskID QtMainThreadScheduler::schedule(Duration delay,
                                                            std::function<void()> work) {
    return start(delay, false, std::move(work));
}

MainThreadScheduler::TaskID QtMainThreadScheduler::scheduleRepeating(Duration interval,
                                                                     std::function<void()> work) {
    return start(interval, true, std::move(work));
}

MainThreadScheduler::TaskID QtMainThreadScheduler::start(Duration delay, bool repeating,
                                                         std::function<void()> work) {
    // IDs count up from 1 without reuse, so a late cancel() of a finished task cannot hit a newer
    // one.
    const TaskID task = nextTask_++;
    auto* timer = new QTimer;
    timer->setSingleShot(!repeating);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [this, task, repeating, work = std::move(work)] {
                         if (!repeating) {
                             // Forget the task before running it, so that the work may schedule or
                             // cancel freely.
                             auto it = timers_.find(task);
                             if (it != timers_.end()) {
                                 // The timer is still emitting and its connection holds this
                                 // lambda, so deletion waits for the event loop.
                                 it->second->deleteLater();
                                 timers_.erase(it);
                             }
                         }
                         work();
                     });
    timers_[task] = timer;
    timer->start(delay);
    return task;
}

void QtMainThreadScheduler::cancel(TaskID task) {
    auto it = timers_.find(task);
    if (it == timers_.end()) {
        return;
    }
    // Stopping takes effect at once, while the deletion is delayed and the timer could otherwise
    // fire first.
    it->second->stop();
    // Deleted later: the task may be cancelling itself from inside its own timeout.
    it->second->deleteLater();
    timers_.erase(it);
}

}  // namespace vormelo
