#include "acquisition/LatestFrame.h"

#include <utility>

namespace quorin {

void LatestFrame::publish(CapturedFramePtr frame) {
    CapturedFramePtr dropped, older; // released outside the lock: the last owner frees 256 KiB
    std::lock_guard lock(mutex_);
    if (pending_) {
        ++replaced_;
        ++skippedTotal_;
    }
    older = std::exchange(newest_, frame);
    dropped = std::exchange(pending_, std::move(frame));
}

LatestFrame::Taken LatestFrame::take() {
    std::lock_guard lock(mutex_);
    return {std::exchange(pending_, nullptr), std::exchange(replaced_, 0)};
}

CapturedFramePtr LatestFrame::newest() const {
    std::lock_guard lock(mutex_);
    return newest_;
}

std::uint64_t LatestFrame::skippedTotal() const {
    std::lock_guard lock(mutex_);
    return skippedTotal_;
}

void LatestFrame::reset() {
    CapturedFramePtr dropped;
    std::lock_guard lock(mutex_);
    dropped = std::exchange(pending_, nullptr);
    replaced_ = 0;
    skippedTotal_ = 0;
}

} // namespace quorin
