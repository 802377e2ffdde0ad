/*
 * Keeps the recent frames as (sequence, time) pairs and derives the rate from the sequence
 * difference over the time between the oldest and newest kept frame.
 */
#include "measure/FrameRateMeter.h"

namespace quorin::measure {

void FrameRateMeter::add(std::uint64_t sequence, Clock::time_point time) {
    if (!frames_.empty() && sequence <= frames_.back().sequence)
        frames_.clear();
    frames_.push_back({sequence, time});
    // At least two frames always stay, even when older than span, so widely spaced frames still
    // measure against the previous one.
    while (frames_.size() > 2 && time - frames_.front().time > span)
        frames_.pop_front();
}

std::optional<double> FrameRateMeter::framesPerSecond() const {
    if (frames_.size() < 2)
        return std::nullopt;
    const double seconds = std::chrono::duration<double>(frames_.back().time - frames_.front().time).count();
    if (seconds <= 0)
        return std::nullopt;
    return static_cast<double>(frames_.back().sequence - frames_.front().sequence) / seconds;
}

} // namespace quorin::measure
