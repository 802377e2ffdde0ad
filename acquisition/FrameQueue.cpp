/*
 * Bounded frame hand-over under one mutex: push queues a frame or, when full, counts it skipped;
 * take waits for a frame and returns the oldest.
 */
#include "acquisition/FrameQueue.h"

#include <utility>

namespace quorin {

FrameQueue::FrameQueue(std::size_t capacity) : capacity_(capacity) {}

void FrameQueue::push(CapturedFramePtr frame) {
    {
        std::lock_guard lock(mutex_);
        if (frames_.size() >= capacity_) {
            ++skipped_;
            ++skippedTotal_;
            return;
        }
        frames_.push_back(std::move(frame));
    }
    arrived_.notify_one();
}

FrameQueue::Taken FrameQueue::take(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, bound, [this] { return !frames_.empty(); });
    // Skips are handed over and reset even when the wait timed out, so each skip is counted in
    // exactly one take.
    Taken taken{nullptr, std::exchange(skipped_, 0)};
    if (!frames_.empty()) {
        taken.frame = std::move(frames_.front());
        frames_.pop_front();
    }
    return taken;
}

std::uint64_t FrameQueue::skippedTotal() const {
    std::lock_guard lock(mutex_);
    return skippedTotal_;
}

} // namespace quorin
