// The defect finder on synthetic references: a panel with a normally distributed spread of offset,
// gain and noise, fifteen frames of each reference reduced as the collections reduce them, and
// defects of every kind at known places.
#include "measure/PixelHealth.h"
#include "acquisition/ReferenceCollection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <set>
#include <vector>

namespace quorin::measure {
namespace {

namespace f = quorin::frame;

struct Pixel {
    int row;
    int column;
    PixelClass kind;
};

// The known defects: isolated pixels (a corner and an edge among them), a dead gate line, a noisy data
// line, and two lines that only depart from their neighbours: one weak column whose pixels each keep
// more than half the response, and one bright row.
const std::vector<Pixel> knownPixels = {
    {5, 5, PixelClass::Dead},    {100, 200, PixelClass::Dead}, {255, 255, PixelClass::Dead},
    {0, 128, PixelClass::Dead},  {30, 40, PixelClass::Hot},    {200, 17, PixelClass::Hot},
    {60, 60, PixelClass::Noisy}, {128, 3, PixelClass::Noisy},
};
constexpr int deadRow = 77, brightRow = 20, noisyColumn = 210, weakColumn = 150;

struct Panel {
    std::vector<std::uint32_t> onMean, offMean;
    std::vector<float> onNoise, offNoise;
    HealthReferences references() const { return {onMean, offMean, offNoise, onNoise}; }
};

// Fifteen frames of each reference through the collection's own reduction.
Panel syntheticPanel(bool withDefects) {
    std::mt19937 random(2024);
    std::normal_distribution<double> normal;
    std::vector<double> offset(f::pixelCount), gain(f::pixelCount), noise(f::pixelCount, 150.0);
    std::vector<double> columnOffset(256), columnGain(256);
    for (int c = 0; c < 256; ++c) {
        columnOffset[c] = 300 * normal(random);
        columnGain[c] = 0.03 * normal(random);
    }
    for (std::size_t p = 0; p < f::pixelCount; ++p) {
        offset[p] = 8000 + columnOffset[p % 256] + 600 * normal(random);
        gain[p] = 1 + columnGain[p % 256] + 0.05 * normal(random);
    }
    if (withDefects) {
        const auto at = [](int row, int column) { return static_cast<std::size_t>(row) * 256 + column; };
        for (const Pixel& d : knownPixels) {
            if (d.kind == PixelClass::Dead)
                gain[at(d.row, d.column)] = 0;
            if (d.kind == PixelClass::Hot)
                offset[at(d.row, d.column)] += 80000;
            if (d.kind == PixelClass::Noisy)
                noise[at(d.row, d.column)] *= 6;
        }
        for (int i = 0; i < 256; ++i) {
            gain[at(deadRow, i)] = 0;
            gain[at(brightRow, i)] *= 1.5;
            noise[at(i, noisyColumn)] *= 5;
            gain[at(i, weakColumn)] *= 0.6;
        }
    }
    Panel panel;
    const auto reduce = [&](double signal, std::vector<std::uint32_t>& means, std::vector<float>& noiseMap) {
        std::vector<std::uint32_t> store(referenceFrames * f::pixelCount);
        for (int s = 0; s < referenceFrames; ++s)
            for (std::size_t p = 0; p < f::pixelCount; ++p)
                store[s * f::pixelCount + p] =
                    static_cast<std::uint32_t>(offset[p] + gain[p] * signal + noise[p] * normal(random));
        means.resize(f::pixelCount);
        noiseMap.resize(f::pixelCount);
        const SampleStore view(store.data(), store.size());
        trimmedMeans(view, std::span<std::uint32_t, f::pixelCount>(means.data(), f::pixelCount));
        temporalNoise(view, 25, 180, std::span<float, f::pixelCount>(noiseMap.data(), f::pixelCount));
    };
    reduce(0, panel.offMean, panel.offNoise);
    reduce(500000, panel.onMean, panel.onNoise);
    return panel;
}

// Pixels flagged although neither known nor on a known line.
int falseFlags(const PixelHealth& health) {
    std::set<std::size_t> known;
    for (const Pixel& d : knownPixels)
        known.insert(static_cast<std::size_t>(d.row) * 256 + d.column);
    int flagged = 0;
    for (std::size_t p = 0; p < health.classes.size(); ++p) {
        const int row = static_cast<int>(p / 256), column = static_cast<int>(p % 256);
        const bool onLine =
            row == deadRow || row == brightRow || column == noisyColumn || column == weakColumn;
        flagged += health.classes[p] != PixelClass::Good && !known.count(p) && !onLine;
    }
    return flagged;
}

TEST(PixelHealth, FindsEveryKnownDefectAndFlagsNoGoodPixel) {
    const Panel panel = syntheticPanel(true);
    const PixelHealth health = evaluatePixelHealth(panel.references());
    ASSERT_EQ(health.classes.size(), f::pixelCount);
    for (const Pixel& d : knownPixels)
        EXPECT_EQ(health.classes[static_cast<std::size_t>(d.row) * 256 + d.column], d.kind)
            << d.row << "," << d.column;
    EXPECT_EQ(health.rows, (std::vector<int>{brightRow, deadRow}));
    EXPECT_EQ(health.columns, (std::vector<int>{weakColumn, noisyColumn}));
    const int flagged = falseFlags(health);
    std::cout << "good pixels flagged: " << flagged << " of " << f::pixelCount - 4 * 256 - knownPixels.size()
              << "\n";
    EXPECT_LE(flagged, 5);

    EXPECT_EQ(health.count(PixelClass::Line), 4 * 256 - 4);
    EXPECT_EQ(health.count(PixelClass::Dead) + health.count(PixelClass::Hot) +
                  health.count(PixelClass::Noisy),
              static_cast<int>(knownPixels.size()) + flagged);
    EXPECT_EQ(health.defective(), 4 * 256 - 4 + static_cast<int>(knownPixels.size()) + flagged);
    const std::vector<std::uint8_t> mask = health.defectMask();
    EXPECT_EQ(std::count_if(mask.begin(), mask.end(), [](std::uint8_t code) { return code != 0; }),
              health.defective());
    for (const Pixel& d : knownPixels) // the class codes, as recordings store them
        EXPECT_EQ(mask[static_cast<std::size_t>(d.row) * 256 + d.column], static_cast<std::uint8_t>(d.kind));
    EXPECT_EQ(mask[deadRow * 256 + 1], 4) << "on a defective line";
    EXPECT_TRUE(health.responseUsable);
    EXPECT_NEAR(health.response.median, 500000, 5000);
    EXPECT_EQ(health.noiseMap, panel.offNoise);
    EXPECT_GT(health.brightNoiseMedian, 0);
}

// The panel's own spread, however wide, is no defect: the thresholds follow it.
TEST(PixelHealth, AFlawlessPanelHasNoDefects) {
    const PixelHealth health = evaluatePixelHealth(syntheticPanel(false).references());
    EXPECT_EQ(health.defective(), 0);
    EXPECT_TRUE(health.rows.empty());
    EXPECT_TRUE(health.columns.empty());
    // σ ≈ 0.058 of the response: 6σ lies beyond the floor of a half.
    EXPECT_NEAR(health.thresholds.deadBelow, 0.5 * health.response.median, 1);
    EXPECT_GT(health.thresholds.noisyAbove, 2 * health.noise.median);
}

TEST(PixelHealth, FastPathMatchesTheSortingReference) {
    const Panel panel = syntheticPanel(true);
    EXPECT_TRUE(evaluatePixelHealth(panel.references()) == evaluatePixelHealthReference(panel.references()));
}

// Full-ON no brighter than Full-OFF (taken in the dark, or the two swapped): no pixel can be told dead
// and no line departs, but a hot or noisy pixel still shows.
TEST(PixelHealth, ReferencesWithoutResponseFindNoDeadPixels) {
    const Panel panel = syntheticPanel(true);
    const PixelHealth health = evaluatePixelHealth({panel.offMean, panel.offMean, panel.offNoise, {}});
    EXPECT_FALSE(health.responseUsable);
    EXPECT_EQ(health.count(PixelClass::Dead), 0);
    EXPECT_EQ(health.classes[30 * 256 + 40], PixelClass::Hot);
    EXPECT_EQ(health.classes[60 * 256 + 60], PixelClass::Noisy);
    EXPECT_EQ(health.columns, std::vector<int>{noisyColumn}) << "most of its pixels are noisy";
    EXPECT_TRUE(health.rows.empty());
    EXPECT_EQ(health.brightNoiseMedian, 0);
}

TEST(PixelHealth, ReferencesOfAnotherSizeGiveNoClasses) {
    const Panel panel = syntheticPanel(false);
    const std::vector<std::uint32_t> shortMeans(100, 5000);
    for (const HealthReferences& references :
         {HealthReferences{shortMeans, panel.offMean, panel.offNoise, {}},
          HealthReferences{panel.onMean, panel.offMean, {}, {}},
          HealthReferences{panel.onMean, panel.offMean, panel.offNoise,
                           std::span(panel.onNoise).first(10)}}) {
        const PixelHealth health = evaluatePixelHealth(references);
        EXPECT_TRUE(health.classes.empty());
        EXPECT_EQ(health.defective(), 0);
        EXPECT_TRUE(health.defectMask().empty());
    }
}

} // namespace
} // namespace quorin::measure
