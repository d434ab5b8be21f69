#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "manager/TaskQueues.h"

namespace vormelo {

// A SerialQueue for deterministic tests: queued jobs wait until the test runs them. `sync` runs
// every job queued before it, then its own, at once (as a serial queue would).
class ManualSerialQueue : public SerialQueue {
public:
    void async(std::function<void()> job) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    void sync(std::function<void()> job) override {
        runAll();
        job();
    }
    // Runs queued jobs (also those queued while running) until none is left; returns how many.
    int runAll() {
        int count = 0;
        while (runOne())
            ++count;
        return count;
    }
    bool runOne() {
        std::function<void()> job;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty())
                return false;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
        return true;
    }
    std::size_t pending() const {
        std::lock_guard lock(mutex_);
        return jobs_.size();
    }

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
};

// A MainThread for deterministic tests: posted work waits until the test runs it.
class ManualMainThread : public MainThread {
public:
    void post(std::function<void()> work) override {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    int runAll() {
        int count = 0;
        while (true) {
            std::function<void()> next;
            {
                std::lock_guard lock(mutex_);
                if (work_.empty())
                    return count;
                next = std::move(work_.front());
                work_.pop_front();
            }
            next();
            ++count;
        }
    }
    std::size_t pending() const {
        std::lock_guard lock(mutex_);
        return work_.size();
    }

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> work_;
};

}  // namespace vormelo
