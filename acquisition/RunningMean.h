// The running mean of the last N frames behind the currents picture, kept as exact sums.
#pragma once

#include "acquisition/CapturedFrame.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace quorin {

// A code's part in a picture: above zero signal, at most full scale (a current is linear in it).
inline std::uint32_t signalCodes(std::uint32_t code) {
    return std::min(std::max(code, frame::zeroSignal), frame::fullScale) - frame::zeroSignal;
}

class RunningMean {
public:
    static constexpr int longest = 16;

    // Adds a frame; once `length` frames are held the oldest leaves. A frame of another capture, or
    // taken with another conversion than the frames held, or a new length, starts the mean afresh:
    // frames of different settings are never mixed. Frames are shared, not copied.
    void add(CapturedFramePtr frame, int length);
    void restart();
    // Whether a frame belongs with the frames held: of the same capture and conversion as the newest.
    bool continues(const CapturedFrame& frame) const {
        return !frames_.empty() && frame.capture == frames_.back()->capture &&
               frame.conversion == frames_.back()->conversion;
    }

    int count() const { return static_cast<int>(frames_.size()); }
    const std::deque<CapturedFramePtr>& frames() const { return frames_; }
    const CapturedFramePtr& newest() const { return frames_.back(); }
    // Per pixel: the sum of signalCodes over the frames held, and in how many of them it was saturated.
    std::span<const std::uint32_t> sums() const { return sums_; }
    std::span<const std::uint8_t> saturated() const { return saturated_; }

    // The mean as a frame of codes (zero signal + the mean rounded to the nearest code), carrying the
    // newest frame's numbers, time, conversion and orientation: what the Measurements window measures
    // when it follows the picture. The newest frame itself while the mean holds one.
    CapturedFramePtr averagedFrame() const;

private:
    std::deque<CapturedFramePtr> frames_;
    int length_ = 0;
    std::vector<std::uint32_t> sums_ = std::vector<std::uint32_t>(frame::pixelCount);
    std::vector<std::uint8_t> saturated_ = std::vector<std::uint8_t>(frame::pixelCount);
};

} // namespace quorin
