#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "manager/TaskQueues.h"

namespace vormelo {

// A SerialQueue backed by one worker thread with a FIFO of jobs. The destructor runs the jobs
// already queued, then joins the thread.
class ThreadTaskQueue : public SerialQueue {
public:
    explicit ThreadTaskQueue(std::string label);
    ~ThreadTaskQueue() override;
    ThreadTaskQueue(const ThreadTaskQueue&) = delete;
    ThreadTaskQueue& operator=(const ThreadTaskQueue&) = delete;

    void async(std::function<void()> job) override;
    void sync(std::function<void()> job) override;

    const std::string& label() const { return label_; }

private:
    void run();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace vormelo
