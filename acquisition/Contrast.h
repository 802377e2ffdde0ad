// The contrast of the currents picture: the percentiles of a frame's values, and their smoothing from
// frame to frame so the scale does not flicker.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorin {

// The q-quantile (0 … 1) of the values whose `skip` byte is 0, interpolated linearly between the two
// nearest ranks as numpy's percentile does: for n values sorted v, position q × (n − 1), its whole
// part i and fraction f give v[i] + f × (v[i + 1] − v[i]). Both quantiles at once; none without a
// value.
struct QuantilePair {
    double low = 0;
    double high = 0;
};
std::optional<QuantilePair> quantiles(std::span<const std::int32_t> values,
                                      std::span<const std::uint8_t> skip, double qLow, double qHigh);

// The same from a sorted copy: the reference the selection above matches exactly.
std::optional<QuantilePair> quantilesReference(std::span<const std::int32_t> values,
                                               std::span<const std::uint8_t> skip, double qLow, double qHigh);

// Follows the measured range a quarter of the way each frame: at the board's 7 to 9 frames/s the scale
// settles within about a second and a noisy percentile moves it by a quarter of its jitter. The first
// range after a restart is taken as it is.
class ContrastSmoother {
public:
    static constexpr double weight = 0.25;
    QuantilePair next(QuantilePair measured);
    void restart() { smoothed_.reset(); }
    std::optional<QuantilePair> smoothed() const { return smoothed_; }
    void set(std::optional<QuantilePair> smoothed) { smoothed_ = smoothed; }

private:
    std::optional<QuantilePair> smoothed_;
};

// The marks of a scale from low to high: round values 1, 2 or 5 × 10^n apart, as many as fit in
// `most` (at least 2); a scale without width has its one value.
struct ScaleTicks {
    std::vector<double> values;
    int decimals = 0; // what the step needs to be written exactly
};
ScaleTicks scaleTicks(double low, double high, int most);

} // namespace quorin
