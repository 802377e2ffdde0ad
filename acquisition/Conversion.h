// What turns a frame's codes into currents: the current range's full-scale factor and the integration
// time INT0 the board held when it took the frame. A frame carries its own; every output converts with
// the frame's, never with a value read later.
#pragma once

#include <cstdint>

namespace quorin {

// x = (v − 4096) × 2^−20 for v above 4095, else 0; then x × rangeFactor / int0Time × 1000, in that order.
// The choice is made on the integer, so that a loop of these becomes vector instructions.
inline double currentValue(std::uint32_t sample, int rangeFactor, int int0Time) {
    const double x = static_cast<double>(sample > 4095 ? sample - 4096u : 0u) * 9.5367431640625e-7;
    return x * rangeFactor / int0Time * 1000;
}

struct Conversion {
    int rangeFactor = 25;
    int int0Time = 180; // µs: what the station assumes of a board that has not told it its own
    double current(std::uint32_t sample) const { return currentValue(sample, rangeFactor, int0Time); }
    bool operator==(const Conversion&) const = default;
};

} // namespace quorin
