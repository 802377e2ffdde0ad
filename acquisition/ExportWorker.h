// Long work the acquisition loop hands off, such as writing the data files of a recording: the jobs
// run one after another on a thread of their own, so the loop keeps presenting frames and a stop of
// the capture never waits for them; the shutdown drains them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quorin {

class ExportWorker {
public:
    using Job = std::function<void()>;

    // `drained` runs on the worker each time the last pending job has finished (pending() is 0 then).
    explicit ExportWorker(std::function<void()> drained = {});
    ~ExportWorker(); // drains, then ends the thread
    ExportWorker(const ExportWorker&) = delete;
    ExportWorker& operator=(const ExportWorker&) = delete;

    // Any thread. Jobs run in the order they were posted.
    void post(Job job);
    // Jobs posted and not yet finished.
    std::size_t pending() const;
    // Returns once every job posted before the call has finished.
    void drain();

private:
    void work();

    const std::function<void()> drained_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::size_t pending_ = 0; // queued plus running
    bool announcing_ = false; // drained_ is running
    bool quit_ = false;
    std::thread thread_; // started with the first job
};

} // namespace quorin
