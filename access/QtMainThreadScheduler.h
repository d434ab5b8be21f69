#pragma once

#include <QObject>
#include <QTimer>
#include <map>

#include "access/MainThreadScheduler.h"

namespace vormelo {

// Delayed work on the Qt event loop of the thread that creates the scheduler (the main thread):
// one QTimer per task.
class QtMainThreadScheduler : public MainThreadScheduler {
public:
    QtMainThreadScheduler() = default;
    ~QtMainThreadScheduler() override;
    QtMainThreadScheduler(const QtMainThreadScheduler&) = delete;
    QtMainThreadScheduler& operator=(const QtMainThreadScheduler&) = delete;

    TaskID schedule(Duration delay, std::function<void()> work) override;
    TaskID scheduleRepeating(Duration interval, std::function<void()> work) override;
    void cancel(TaskID task) override;

private:
    TaskID start(Duration delay, bool repeating, std::function<void()> work);

    std::map<TaskID, QTimer*> timers_;
    TaskID nextTask_ = 1;
};

}  // namespace vormelo
