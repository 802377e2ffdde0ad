/*
 * Keeps the last total period of each board mode in relaxed atomics, so any thread can note one
 * and the loop can read the longer as its silence bound.
 */
#include "runstate/FramePeriod.h"

#include "device/Bounds.h"

#include <algorithm>
#include <atomic>

namespace quorin {
namespace {

// Ticks of 0.1 µs per mode; 0 until a packet of that mode reached the board.
std::atomic<std::int32_t> goaPeriod{0};
std::atomic<std::int32_t> scanPeriod{0};

} // namespace

// A negative period is clamped to 0, which forgets that mode.
void noteFramePeriod(BoardMode mode, std::int32_t totalPeriodTicks) {
    (mode == BoardMode::Goa ? goaPeriod : scanPeriod)
        .store(std::max(totalPeriodTicks, 0), std::memory_order_relaxed);
}

std::chrono::microseconds longestFramePeriod() {
    const std::int64_t ticks =
        std::max(goaPeriod.load(std::memory_order_relaxed), scanPeriod.load(std::memory_order_relaxed));
    // Integer division truncates: 25005 ticks give 2500 µs.
    return std::chrono::microseconds(ticks / 10);
}

std::chrono::microseconds frameSilenceBound() {
    return std::max<std::chrono::microseconds>(bounds::blockSilenceMinimum,
                                               bounds::blockSilencePeriods * longestFramePeriod());
}

} // namespace quorin
