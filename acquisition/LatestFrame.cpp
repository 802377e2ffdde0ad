/*
 * Keeps one newest frame under a mutex: publish swaps it in and counts any frame replaced before
 * take cleared unseen_, and take hands each frame out once.
 */
#include "acquisition/LatestFrame.h"

#include <utility>

namespace quorin {

void LatestFrame::publish(CapturedFramePtr frame) {
    CapturedFramePtr dropped; // released outside the lock: the last owner frees 256 KiB
    std::lock_guard lock(mutex_);
    // Only a frame that was never taken counts as skipped.
    if (std::exchange(unseen_, true)) {
        ++replaced_;
        ++skippedTotal_;
    }
    dropped = std::exchange(newest_, std::move(frame));
}

LatestFrame::Taken LatestFrame::take() {
    std::lock_guard lock(mutex_);
    return {std::exchange(unseen_, false) ? newest_ : nullptr, std::exchange(replaced_, 0)};
}

CapturedFramePtr LatestFrame::newest() const {
    std::lock_guard lock(mutex_);
    return newest_;
}

std::uint64_t LatestFrame::skippedTotal() const {
    std::lock_guard lock(mutex_);
    return skippedTotal_;
}

// newest_ is kept, so newest() still returns the last frame after a reset.
void LatestFrame::reset() {
    std::lock_guard lock(mutex_);
    unseen_ = false;
    replaced_ = 0;
    skippedTotal_ = 0;
}

} // namespace quorin
