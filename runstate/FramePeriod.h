// The frame period the board was last given, for the acquisition loop: a frame is not overdue before
// the board can have sent it. The developer window notes the total period of every GOA and SCAN packet
// that reached the board (ticks of 0.1 µs, as the packets carry it); the loop reads the longest of the
// two, since only the board knows which mode it runs in.
#pragma once

#include "device/CommandFrames.h"

#include <chrono>
#include <cstdint>

namespace quorin {

// Any thread. A period of zero or less is no period: that mode's entry is forgotten.
void noteFramePeriod(BoardMode mode, std::int32_t totalPeriodTicks);

// The longer of the two last given; zero before any.
std::chrono::microseconds longestFramePeriod();

// How long the loop waits for a frame before it asks again and tells the operator: a few periods,
// never less than the minimum.
std::chrono::microseconds frameSilenceBound();

} // namespace quorin
