/*
 * Builds a level map set and, once, the per-pixel grey scale from its two maps, refusing maps of
 * the wrong size.
 */
#include "acquisition/LevelMaps.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace quorin {

LevelMaps::LevelMaps()
    : LevelMaps(std::vector<std::uint32_t>(frame::pixelCount, frame::zeroSignal),
                std::vector<std::uint32_t>(frame::pixelCount, frame::fullScale)) {}

LevelMaps::LevelMaps(std::vector<std::uint32_t> minMap, std::vector<std::uint32_t> maxMap)
    : minMap_(std::move(minMap)), maxMap_(std::move(maxMap)), greyScale_(frame::pixelCount) {
    if (minMap_.size() != frame::pixelCount || maxMap_.size() != frame::pixelCount)
        throw std::invalid_argument("a level map holds one level per pixel");
    for (std::size_t p = 0; p < frame::pixelCount; ++p) {
        const std::uint32_t range = maxMap_[p] - minMap_[p];
        // Default maps: 1,048,575 − 4096 = 1,044,479, giving a scale of 255 / 1,044,479 ≈
        // 0.000244; a range of 30,000 is under 40,000 and gives NaN.
        greyScale_[p] = range < minimumGreyRange ? std::numeric_limits<float>::quiet_NaN()
                                                 : static_cast<float>(255.0 / range);
    }
}

bool LevelMaps::areDefault() const {
    const auto all = [](const std::vector<std::uint32_t>& map, std::uint32_t level) {
        return std::all_of(map.begin(), map.end(), [level](std::uint32_t l) { return l == level; });
    };
    // Checks both maps level by level and stops at the first mismatch.
    return all(minMap_, frame::zeroSignal) && all(maxMap_, frame::fullScale);
}

} // namespace quorin
