#include "acquisition/DefectCorrection.h"

#include "acquisition/FrameFormat.h"

#include <algorithm>
#include <array>
#include <span>

namespace quorin {
namespace {

using frame::side;
constexpr int medianReach = 3; // rings searched around an isolated defect
constexpr int lineReach = 8;   // lines searched on either side of a defective line

std::uint32_t at(int row, int column) {
    return static_cast<std::uint32_t>(row * side + column);
}

} // namespace

DefectCorrection::DefectCorrection(std::span<const std::uint8_t> mask) {
    if (mask.size() != frame::pixelCount)
        return;
    mask_.assign(mask.begin(), mask.end());
    std::array<bool, side> fullRow{}, fullColumn{};
    for (int i = 0; i < side; ++i) {
        fullRow[i] = fullColumn[i] = true;
        for (int j = 0; j < side && (fullRow[i] || fullColumn[i]); ++j) {
            fullRow[i] = fullRow[i] && mask_[at(i, j)] != 0;
            fullColumn[i] = fullColumn[i] && mask_[at(j, i)] != 0;
        }
    }
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) {
            if (mask_[at(row, column)] == 0)
                continue;
            // A crossing of two defective lines has no good pixel along either: it takes the median.
            if (fullRow[row] != fullColumn[column])
                planLine(at(row, column), row, column, fullRow[row]);
            else
                planMedian(at(row, column), row, column);
        }
}

bool DefectCorrection::good(int row, int column) const {
    return row >= 0 && row < side && column >= 0 && column < side && mask_[at(row, column)] == 0;
}

// Along the column through a pixel of a defective row (or along the row through one of a defective
// column): the nearest good pixel on each side, weighted by closeness; one side alone is copied.
void DefectCorrection::planLine(std::uint32_t pixel, int row, int column, bool alongColumn) {
    const auto position = [&](int step) {
        return alongColumn ? std::pair{row + step, column} : std::pair{row, column + step};
    };
    int before = 0, after = 0;
    for (int d = 1; d <= lineReach && before == 0; ++d)
        if (auto [r, c] = position(-d); good(r, c))
            before = d;
    for (int d = 1; d <= lineReach && after == 0; ++d)
        if (auto [r, c] = position(d); good(r, c))
            after = d;
    if (before == 0 && after == 0)
        return planMedian(pixel, row, column);
    Fill fill{pixel, Rule::Interpolate, static_cast<std::uint32_t>(sources_.size()), 0, 0, 0};
    // One side alone: the same source twice, so the interpolation copies it.
    const int first = before != 0 ? -before : after;
    const int second = after != 0 ? after : -before;
    for (int step : {first, second}) {
        auto [r, c] = position(step);
        sources_.push_back(at(r, c));
    }
    fill.sourceCount = 2;
    fill.distanceBefore = static_cast<std::uint16_t>(std::abs(first));
    fill.distanceAfter = static_cast<std::uint16_t>(std::abs(second));
    fills_.push_back(fill);
}

void DefectCorrection::planMedian(std::uint32_t pixel, int row, int column) {
    for (int reach = 1; reach <= medianReach; ++reach) {
        const auto first = static_cast<std::uint32_t>(sources_.size());
        for (int r = row - reach; r <= row + reach; ++r)
            for (int c = column - reach; c <= column + reach; ++c)
                if (good(r, c))
                    sources_.push_back(at(r, c));
        if (sources_.size() > first) {
            fills_.push_back(
                {pixel, Rule::Median, first, static_cast<std::uint32_t>(sources_.size() - first), 0, 0});
            return;
        }
    }
}

void DefectCorrection::apply(cv::Mat& grey) const {
    if (grey.rows != side || grey.cols != side || grey.type() != CV_8UC1 || !grey.isContinuous())
        return;
    std::uint8_t* pixels = grey.ptr<std::uint8_t>();
    std::array<std::uint8_t, (2 * medianReach + 1) * (2 * medianReach + 1)> sourceValues;
    for (const Fill& fill : fills_) {
        const std::uint32_t* source = sources_.data() + fill.firstSource;
        if (fill.rule == Rule::Interpolate) {
            // The nearer source weighs more: a × (distance to b) + b × (distance to a), rounded.
            const unsigned a = pixels[source[0]], b = pixels[source[1]];
            const unsigned da = fill.distanceBefore, db = fill.distanceAfter;
            pixels[fill.pixel] = static_cast<std::uint8_t>((a * db + b * da + (da + db) / 2) / (da + db));
            continue;
        }
        const std::span values(sourceValues.data(), fill.sourceCount); // at most the square's others
        for (std::uint32_t i = 0; i < fill.sourceCount; ++i)
            values[i] = pixels[source[i]];
        const auto middle = values.begin() + values.size() / 2;
        std::nth_element(values.begin(), middle, values.end());
        unsigned median = *middle;
        if (values.size() % 2 == 0) // the mean of the two middle values, rounded
            median = (median + *std::max_element(values.begin(), middle) + 1) / 2;
        pixels[fill.pixel] = static_cast<std::uint8_t>(median);
    }
}

} // namespace quorin
