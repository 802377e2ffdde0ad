// The hand-over of every published frame, in order, to a consumer that waits for them (a script's
// iterator of frames): the producer never waits; while the consumer is `capacity` frames behind, the
// frames that arrive are not queued but counted, so nothing is dropped without the consumer knowing.
#pragma once

#include "acquisition/CapturedFrame.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace quorin {

class FrameQueue {
public:
    // About two seconds of frames at 30 frames per second, 256 KiB each (as the HDF5 writer's queue).
    static constexpr std::size_t defaultCapacity = 64;

    explicit FrameQueue(std::size_t capacity = defaultCapacity);

    // Producer side (the acquisition thread): queues the frame, or counts it skipped when the queue is
    // full. Never waits beyond the lock, which the consumer holds for a pop only.
    void push(CapturedFramePtr frame);

    struct Taken {
        CapturedFramePtr frame;    // the oldest queued frame; null when none came within the bound
        std::uint64_t skipped = 0; // frames not queued since the last take, for want of room
    };
    // Consumer side: the oldest queued frame, waiting at most `bound` for one.
    Taken take(std::chrono::milliseconds bound);

    std::uint64_t skippedTotal() const;

private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<CapturedFramePtr> frames_;
    std::uint64_t skipped_ = 0; // since the last take
    std::uint64_t skippedTotal_ = 0;
};

} // namespace quorin
