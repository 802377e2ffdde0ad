/*
 * Keeps a window of up to 16 shared frames, with per-pixel sums of signal codes and saturation
 * counts. These are updated incrementally as a frame enters and the oldest leaves.
 */
#include "acquisition/RunningMean.h"

#include <utility>

namespace quorin {

void RunningMean::restart() {
    frames_.clear();
}

void RunningMean::add(CapturedFramePtr frame, int length) {
    // A length outside 1…16 is clamped, so 0 acts as 1 and 20 as 16.
    length = std::clamp(length, 1, longest);
    if (!frames_.empty() && (length != length_ || !continues(*frame)))
        restart();
    length_ = length;
    const std::uint32_t* entering = frame->samples.data();
    // The first frame overwrites the sums, so restart() need not clear them.
    if (frames_.empty()) {
        for (std::size_t p = 0; p < frame::pixelCount; ++p) {
            sums_[p] = signalCodes(entering[p]);
            saturated_[p] = entering[p] >= frame::fullScale;
        }
    } else if (count() < length) {
        for (std::size_t p = 0; p < frame::pixelCount; ++p) {
            sums_[p] += signalCodes(entering[p]);
            saturated_[p] += entering[p] >= frame::fullScale;
        }
    } else {
        const std::uint32_t* leaving = frames_.front()->samples.data();
        for (std::size_t p = 0; p < frame::pixelCount; ++p) {
            // Unsigned wraparound cancels, so the sum stays exact even when the leaving code
            // exceeds the entering one.
            sums_[p] += signalCodes(entering[p]) - signalCodes(leaving[p]);
            saturated_[p] += static_cast<std::uint8_t>((entering[p] >= frame::fullScale) -
                                                       (leaving[p] >= frame::fullScale));
        }
        frames_.pop_front();
    }
    frames_.push_back(std::move(frame));
}

CapturedFramePtr RunningMean::averagedFrame() const {
    if (frames_.empty())
        return nullptr;
    if (frames_.size() == 1)
        return frames_.back();
    CapturedFrame averaged = *frames_.back(); // numbers, time, conversion, orientation
    const auto k = static_cast<std::uint32_t>(frames_.size());
    for (std::size_t p = 0; p < frame::pixelCount; ++p)
        averaged.samples[p] = frame::zeroSignal + (sums_[p] + k / 2) / k;
    return std::make_shared<const CapturedFrame>(std::move(averaged));
}

} // namespace quorin
