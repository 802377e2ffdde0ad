// The hand-over of published frames to a consumer that may be slower than the board: the producer
// never waits, the consumer always gets the newest frame, and the frames it never saw are counted.
#pragma once

#include "acquisition/CapturedFrame.h"

#include <cstdint>
#include <mutex>

namespace quorin {

class LatestFrame {
public:
    // Producer side (the acquisition thread): replaces whatever the consumer has not taken yet.
    void publish(CapturedFramePtr frame);

    struct Taken {
        CapturedFramePtr frame;    // null when nothing new arrived since the last take
        std::uint64_t skipped = 0; // frames published and replaced before this one was taken
    };
    // Consumer side: the newest frame since the last take.
    Taken take();

    // The newest frame published, taken or not (null before the first): what a snapshot saves.
    CapturedFramePtr newest() const;

    // Every frame replaced unseen since construction or the last reset.
    std::uint64_t skippedTotal() const;
    void reset();

private:
    mutable std::mutex mutex_; // held for a pointer swap only
    CapturedFramePtr newest_;
    bool unseen_ = false;        // newest_ was published after the last take
    std::uint64_t replaced_ = 0; // replaced since the last take
    std::uint64_t skippedTotal_ = 0;
};

} // namespace quorin
