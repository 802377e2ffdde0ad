// The board's frame rate measured from the frames a consumer takes: their sequence numbers count the
// frames it skipped, their time stamps the time, so a slow consumer still measures the board.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace quorin::measure {

class FrameRateMeter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds span{5}; // the rate is over the last few seconds

    // A frame taken. A sequence number at or below the last one starts a new capture: measuring
    // starts over.
    void add(std::uint64_t sequence, Clock::time_point time);
    void reset() { frames_.clear(); }

    // Frames a second between the oldest frame within the span (or the previous frame, when frames are
    // further apart) and the newest; none before two frames.
    std::optional<double> framesPerSecond() const;

private:
    struct Taken {
        std::uint64_t sequence;
        Clock::time_point time;
    };
    std::deque<Taken> frames_;
};

} // namespace quorin::measure
