/*
 * Runs posted jobs one at a time, in order, on a single worker thread that the first post starts.
 * `pending_` counts jobs posted but not yet finished; when it falls to zero the `drained` callback
 * runs on the worker, and drain waits both for zero and for that callback to end. The destructor
 * drains, then sets quit and joins the thread.
 */
#include "acquisition/ExportWorker.h"

#include <utility>

namespace quorin {

ExportWorker::ExportWorker(std::function<void()> drained) : drained_(std::move(drained)) {}

ExportWorker::~ExportWorker() {
    // Draining before quit means every posted job has run, and any announcement has ended, before
    // the thread is told to stop.
    drain();
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void ExportWorker::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        ++pending_;
        // The thread is started under the lock, so two concurrent first posts cannot both start
        // one.
        if (!thread_.joinable())
            thread_ = std::thread([this] { work(); });
    }
    changed_.notify_all();
}

std::size_t ExportWorker::pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

void ExportWorker::drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pending_ == 0 && !announcing_; });
}

void ExportWorker::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
        if (jobs_.empty())
            return; // quit, and nothing left
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // The job runs unlocked, so post, pending and drain are not held up while it runs.
        lock.unlock();
        job();
        lock.lock();
        if (--pending_ == 0 && drained_) {
            announcing_ = true; // a drain returns only after the announcement
            // The callback also runs unlocked; a job it posts raises `pending_` again.
            lock.unlock();
            drained_();
            lock.lock();
            announcing_ = false;
        }
        changed_.notify_all();
    }
}

} // namespace quorin
