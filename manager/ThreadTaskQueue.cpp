/*
 * Runs queued jobs one after another on a single worker thread. Callers push under the mutex and
 * wake the worker, which runs each job with the lock released, so a job may itself queue more.
 */
#include "manager/ThreadTaskQueue.h"

#include <pthread.h>

#include <future>

namespace vormelo {

ThreadTaskQueue::ThreadTaskQueue(std::string label) : label_(std::move(label)) {
    // Started in the body, when the other members that run() reads already exist.
    worker_ = std::thread([this] { run(); });
    // Thread names are limited to 15 bytes; the tail of the label is the telling part.
    const auto name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
    pthread_setname_np(worker_.native_handle(), name.c_str());
}

ThreadTaskQueue::~ThreadTaskQueue() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void ThreadTaskQueue::async(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void ThreadTaskQueue::sync(std::function<void()> job) {
    std::promise<void> done;
    auto finished = done.get_future();
    // Capturing locals by reference works because this call does not return before the job has
    // run.
    async([&] {
        job();
        done.set_value();
    });
    finished.wait();
}

void ThreadTaskQueue::run() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                return;  // stopping, and nothing left to run
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace vormelo
