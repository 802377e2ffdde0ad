/*
 * Computes two interpolated quantiles of a frame's unskipped values, smooths them from frame to
 * frame and lays round marks on a scale. quantiles gathers the values and the least and most kept
 * ones into a thread-local buffer. Selection then counts them into at most 4096 bins and sorts
 * only within the bins that hold the four ranks needed. quantilesReference sorts a copy and must
 * give the same pair. ContrastSmoother holds the only state kept between calls.
 */
#include "acquisition/Contrast.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace quorin {
namespace {

struct Rank {
    std::size_t index; // of the lower of the two ranks
    double fraction;
};

Rank rankOf(double q, std::size_t n) {
    // Position q × (n − 1), with q clamped to 0 … 1: for n = 5 and q = 0.3 it is 1.2, giving index
    // 1 and fraction 0.2. Both callers return before n can be 0.
    const double position = std::clamp(q, 0.0, 1.0) * static_cast<double>(n - 1);
    const double whole = std::floor(position);
    return {static_cast<std::size_t>(whole), position - whole};
}

double interpolated(std::int32_t at, std::int32_t next, double fraction) {
    return at + fraction * (static_cast<double>(next) - at);
}

// Order statistics by one counting pass over coarse bins of the value range, then a selection within
// the few bins that hold the ranks asked for.
class Selection {
public:
    Selection(std::span<const std::int32_t> kept, std::int32_t least, std::int32_t most)
        : kept_(kept), least_(least) {
        // The shift grows until span >> shift is below 4096, so every value from least to most
        // lands in a bin: a span of 10000 gives shift 2 and bins 0 … 2500.
        const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(most) - least_);
        while ((span >> shift_) >= bins)
            ++shift_;
        counts_.fill(0);
        for (const std::int32_t v : kept)
            ++counts_[binOf(v)];
    }

    // The values of rank `ranks[i]` (0-based, ascending order) into `out[i]`.
    template <std::size_t N>
    void select(const std::array<std::size_t, N>& ranks, std::array<std::int32_t, N>& out) const {
        std::array<std::uint32_t, N> bin{};
        std::array<std::size_t, N> before{};
        for (std::size_t i = 0; i < N; ++i) {
            std::size_t below = 0;
            std::uint32_t b = 0;
            // Walks the bins in order until the running count passes the rank. `below` counts the
            // values in earlier bins, so the rank within the bin is ranks[i] − below.
            while (below + counts_[b] <= ranks[i])
                below += counts_[b++];
            bin[i] = b;
            before[i] = below;
        }
        // Ranks that fall in one bin share the members collected for the first of them.
        std::array<std::size_t, N> owner{};
        for (std::size_t i = 0; i < N; ++i)
            owner[i] = static_cast<std::size_t>(std::find(bin.begin(), bin.end(), bin[i]) - bin.begin());
        thread_local std::array<std::vector<std::int32_t>, N> members;
        for (auto& m : members)
            m.clear();
        for (const std::int32_t v : kept_) {
            const std::uint32_t b = binOf(v);
            // Each value goes to the first rank whose bin is its own, which is that bin's owner,
            // so a bin's members are collected only once.
            for (std::size_t i = 0; i < N; ++i)
                if (bin[i] == b) {
                    members[i].push_back(v);
                    break;
                }
        }
        for (std::size_t i = 0; i < N; ++i) {
            std::vector<std::int32_t>& m = members[owner[i]];
            const auto nth = m.begin() + static_cast<std::ptrdiff_t>(ranks[i] - before[i]);
            // nth_element only reorders the shared vector, so a later rank in the same bin still
            // selects from the same values.
            std::nth_element(m.begin(), nth, m.end());
            out[i] = *nth;
        }
    }

private:
    static constexpr std::uint32_t bins = 4096;
    std::uint32_t binOf(std::int32_t v) const {
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(v) - least_) >> shift_;
    }
    std::span<const std::int32_t> kept_;
    std::int32_t least_ = 0;
    int shift_ = 0;
    std::array<std::uint32_t, bins> counts_;
};

std::vector<std::int32_t> keptValues(std::span<const std::int32_t> values,
                                     std::span<const std::uint8_t> skip) {
    std::vector<std::int32_t> kept;
    kept.reserve(values.size());
    for (std::size_t p = 0; p < values.size(); ++p)
        if (skip.empty() || skip[p] == 0)
            kept.push_back(values[p]);
    return kept;
}

} // namespace

std::optional<QuantilePair> quantiles(std::span<const std::int32_t> values,
                                      std::span<const std::uint8_t> skip, double qLow, double qHigh) {
    thread_local std::vector<std::int32_t> kept;
    // Every value is written at n, but n advances only for kept ones, so a skipped value is
    // overwritten by the next without a branch.
    kept.resize(values.size());
    std::size_t n = 0;
    std::int32_t least = std::numeric_limits<std::int32_t>::max(),
                 most = std::numeric_limits<std::int32_t>::min();
    for (std::size_t p = 0; p < values.size(); ++p) {
        const std::int32_t v = values[p];
        kept[n] = v;
        const bool keep = skip.empty() || skip[p] == 0;
        n += keep;
        least = keep ? std::min(least, v) : least;
        most = keep ? std::max(most, v) : most;
    }
    if (n == 0)
        return std::nullopt;
    const Rank low = rankOf(qLow, n), high = rankOf(qHigh, n);
    const std::array<std::size_t, 4> ranks{low.index, std::min(low.index + 1, n - 1), high.index,
                                           std::min(high.index + 1, n - 1)};
    std::array<std::int32_t, 4> at{};
    Selection(std::span<const std::int32_t>(kept.data(), n), least, most).select(ranks, at);
    return QuantilePair{interpolated(at[0], at[1], low.fraction), interpolated(at[2], at[3], high.fraction)};
}

std::optional<QuantilePair> quantilesReference(std::span<const std::int32_t> values,
                                               std::span<const std::uint8_t> skip, double qLow,
                                               double qHigh) {
    std::vector<std::int32_t> sorted = keptValues(values, skip);
    if (sorted.empty())
        return std::nullopt;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    const auto at = [&](double q) {
        const Rank r = rankOf(q, n);
        return interpolated(sorted[r.index], sorted[std::min(r.index + 1, n - 1)], r.fraction);
    };
    return QuantilePair{at(qLow), at(qHigh)};
}

QuantilePair ContrastSmoother::next(QuantilePair measured) {
    if (!smoothed_)
        smoothed_ = measured;
    else
        smoothed_ = QuantilePair{smoothed_->low + weight * (measured.low - smoothed_->low),
                                 smoothed_->high + weight * (measured.high - smoothed_->high)};
    return *smoothed_;
}

ScaleTicks scaleTicks(double low, double high, int most) {
    if (!std::isfinite(low) || !std::isfinite(high))
        return {};
    if (!(high > low))
        return {{low}, 0};
    // The raw step for `most` marks. For 0 … 7 with most 5 it is 1.75 and the magnitude is 1. Then
    // 2 is the first multiple at or above it, so the marks are 0, 2, 4 and 6.
    const double wanted = (high - low) / std::max(most - 1, 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(wanted)));
    double step = 10 * magnitude;
    for (const double multiple : {1.0, 2.0, 5.0})
        if (multiple * magnitude >= wanted) {
            step = multiple * magnitude;
            break;
        }
    ScaleTicks ticks;
    // Gives the digits after the point that the step needs: a step of 0.05 has a floor(log10) of
    // −2 and so two decimals. The 1e-9 guards a step whose logarithm falls just below a whole
    // number.
    ticks.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    // Whole multiples of the step, so no rounding accumulates along the scale.
    for (double k = std::ceil(low / step - 1e-9); k * step <= high + step * 1e-9; ++k)
        ticks.values.push_back(k * step == 0 ? 0.0 : k * step);
    return ticks;
}

} // namespace quorin
