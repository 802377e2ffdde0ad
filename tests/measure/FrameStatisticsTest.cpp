/*
 * Checks the fast statistics of a frame region against a reference computation and checks exact
 * values on frames built by the fixtures. checkedStatistics runs frameStatistics and
 * frameStatisticsReference on the same frame and region and requires them to agree before a test
 * looks at any single field. The frames are chosen for known answers: codes at or below zero
 * signal, full scale, a uniform ramp, row-and-column codes for clipping, random codes with
 * boundary values, and codes above 20 bits. CodeBins is checked against histogramBin of
 * currentValue for every code, and lineProfile is checked for which centre line it picks.
 */
#include "measure/FrameStatistics.h"
#include "acquisition/CalibrationFiles.h"
#include "measure/LineProfile.h"
#include "measure/SensorRegion.h"
#include "tests/measure/FrameFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

using namespace quorin;
using namespace quorin::measure;
using quorin::measure::fixtures::frameOf;
using quorin::measure::fixtures::uniformFrame;

namespace {

// Both paths on the same frame and region; they must agree in every field.
FrameStatistics checkedStatistics(const CapturedFrame& frame, QRect region) {
    const FrameStatistics fast = frameStatistics(frame, region);
    const FrameStatistics reference = frameStatisticsReference(frame, region);
    // Whole structs are compared, so every field counts. The region is printed because callers
    // loop over many regions and need to see which one failed.
    EXPECT_EQ(fast, reference) << "region " << region.x() << "," << region.y() << " " << region.width() << "×"
                               << region.height();
    return fast;
}

std::uint32_t histogramTotal(const FrameStatistics& s) {
    // The 0u start keeps the sum in uint32. A total equal to the pixel count shows each counted
    // pixel landed in exactly one bin.
    return std::accumulate(s.histogram.begin(), s.histogram.end(), 0u);
}

TEST(FrameStatistics, AFrameAtOrBelowZeroSignalIsZeroEverywhere) {
    // Codes 0 … 4096 all mean zero signal.
    const auto frame = frameOf([](int row, int column) { return (row * 256 + column) % 4097; });
    const FrameStatistics s = checkedStatistics(*frame, sensorFrame());
    EXPECT_EQ(s.pixels, 65536u);
    EXPECT_EQ(s.mean, 0.0);
    EXPECT_EQ(s.standardDeviation, 0.0);
    EXPECT_EQ(s.min, 0.0);
    EXPECT_EQ(s.max, 0.0);
    // Code 4096 itself is counted as zero signal, as are the codes below it.
    EXPECT_EQ(s.zeroSignal, 65536u);
    EXPECT_EQ(s.saturated, 0u);
    EXPECT_EQ(s.histogram[0], 65536u);
}

TEST(FrameStatistics, AFrameAtFullScaleIsSaturatedInTheLastBin) {
    const FrameStatistics s = checkedStatistics(*uniformFrame(frame::fullScale), sensorFrame());
    // The fixture's default conversion is range factor 25 and INT0 time 180, so full scale is that
    // conversion's current for the top code.
    EXPECT_DOUBLE_EQ(s.fullScale, currentValue(frame::fullScale, 25, 180));
    EXPECT_NEAR(s.fullScale, 138.346, 0.001); // (2^20 − 1 − 4096) / 2^20 × 25 / 180 × 1000
    EXPECT_EQ(s.mean, s.fullScale);
    EXPECT_EQ(s.min, s.fullScale);
    EXPECT_EQ(s.max, s.fullScale);
    EXPECT_EQ(s.standardDeviation, 0.0);
    EXPECT_EQ(s.saturated, 65536u);
    EXPECT_EQ(s.zeroSignal, 0u);
    // Bin 255 is the last of the histogram's bins, where full scale falls.
    EXPECT_EQ(s.histogram[255], 65536u);
}

// Pixel p carries 4096 + 15·p: a uniform ramp over 0 … 983,025 codes above zero signal.
TEST(FrameStatistics, ARampHasTheMeanDeviationAndFlatHistogramOfAUniformRange) {
    const auto frame = frameOf([](int row, int column) { return 4096 + 15 * (row * 256 + column); });
    const FrameStatistics s = checkedStatistics(*frame, sensorFrame());
    // The conversion from codes to nA used by the test's formulas: 25 / 180 × 1000 / 2^20.
    const double codeToNa = 25.0 / 180 * 1000 / 1048576;
    const double n = 65536;
    // Codes above zero signal run 0, 15, …, 15(n − 1), whose mean is 15(n − 1) / 2.
    EXPECT_NEAR(s.mean, 15 * (n - 1) / 2 * codeToNa, 1e-9);
    // sqrt((n² − 1) / 12) is the population deviation of n evenly spaced steps, so the statistics
    // must divide by n, not by n − 1.
    EXPECT_NEAR(s.standardDeviation, 15 * std::sqrt((n * n - 1) / 12) * codeToNa, 1e-9);
    EXPECT_EQ(s.min, 0.0);
    EXPECT_EQ(s.max, currentValue(4096 + 15 * 65535, 25, 180));
    // Only pixel 0 sits exactly at code 4096.
    EXPECT_EQ(s.zeroSignal, 1u);
    EXPECT_EQ(s.saturated, 0u);
    EXPECT_EQ(histogramTotal(s), 65536u);
    // 1,044,479 / 256 codes a bin, 15 codes a pixel: about 272 pixels in each bin the ramp covers.
    const int lastBin = histogramBin(s.max, s.fullScale);
    // 983,025 / 1,044,479 × 256 ≈ 240.9, so the ramp's top falls in bin 240.
    EXPECT_EQ(lastBin, 240);
    for (int bin = 0; bin < lastBin; ++bin)
        EXPECT_NEAR(s.histogram[static_cast<std::size_t>(bin)], 272, 1) << "bin " << bin;
    // Bins past the top are empty. The partly filled bin 240 is not checked.
    for (int bin = lastBin + 1; bin < histogramBins; ++bin)
        EXPECT_EQ(s.histogram[static_cast<std::size_t>(bin)], 0u) << "bin " << bin;
}

TEST(FrameStatistics, RegionsAreClippedAtTheEdgesOfTheSensor) {
    // Each code encodes its row and column, so minCode and maxCode show which corners were
    // counted.
    const auto frame = frameOf([](int row, int column) { return 4096 + 1000 * row + column; });
    struct Case {
        QRect region;
        QRect counted;
    };
    // For example, (250, 240) with size 20 × 30 spans columns 250–269 and rows 240–269, which clip
    // to 6 × 16. Regions wholly off the sensor become empty.
    const Case cases[] = {
        {QRect(-10, -10, 20, 20), QRect(0, 0, 10, 10)},
        {QRect(250, 240, 20, 30), QRect(250, 240, 6, 16)},
        {QRect(-5, 100, 300, 1), QRect(0, 100, 256, 1)},
        {QRect(255, 255, 1, 1), QRect(255, 255, 1, 1)},
        {QRect(256, 0, 10, 10), QRect()},
        {QRect(-20, -20, 10, 10), QRect()},
    };
    for (const Case& c : cases) {
        const FrameStatistics s = checkedStatistics(*frame, c.region);
        EXPECT_EQ(s.region, c.counted);
        EXPECT_EQ(s.pixels, static_cast<std::uint32_t>(c.counted.width() * c.counted.height()));
        EXPECT_EQ(histogramTotal(s), s.pixels);
        // An empty region only has its mean checked; its code extremes are not checked.
        if (c.counted.isEmpty()) {
            EXPECT_EQ(s.mean, 0.0);
            continue;
        }
        // Codes grow with row and column, so the clipped top-left holds the minimum and the
        // bottom-right the maximum. QRect's bottom() and right() are inclusive.
        EXPECT_EQ(s.minCode, 4096u + 1000 * c.counted.top() + c.counted.left());
        EXPECT_EQ(s.maxCode, 4096u + 1000 * c.counted.bottom() + c.counted.right());
    }
    // The corners can come in either order, and column 300 is clipped to 255.
    EXPECT_EQ(regionBetween({300, 20}, {250, 10}), QRect(QPoint(250, 10), QPoint(255, 20)));
}

// Random codes over the whole range with its edges, in random regions: the fast path is the reference.
TEST(FrameStatistics, FastPathEqualsTheReferenceOnRandomFramesAndRegions) {
    // The fixed seed makes every run see the same frames and regions.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> anyCode(0, frame::fullScale);
    // Codes on each side of the zero-signal boundary and at the top of the range.
    const std::uint32_t edges[] = {0, 4095, 4096, 4097, frame::fullScale - 1, frame::fullScale};
    // The conversion pairs include small and large ratios of range factor to INT0 time.
    for (const auto& [rangeFactor, int0Time] : {std::pair{25, 180}, {4, 180}, {25, 4000}, {4, 1}}) {
        const auto frame = frameOf(
            [&](int, int) {
                // About one pixel in eight takes a boundary code instead of a uniform one.
                return random() % 8 == 0 ? edges[random() % std::size(edges)] : anyCode(random);
            },
            rangeFactor, int0Time);
        checkedStatistics(*frame, sensorFrame());
        for (int i = 0; i < 20; ++i) {
            // Positions run past 0–255 on both sides, so the random regions often cross the
            // sensor's edges. normalized() orders the corners.
            std::uniform_int_distribution<int> position(-20, 270);
            checkedStatistics(*frame, QRect(QPoint(position(random), position(random)),
                                            QPoint(position(random), position(random)))
                                          .normalized());
        }
    }
}

// A faulty board may send codes above 20 bits: counted as they are, by the reference's arithmetic.
TEST(FrameStatistics, CodesAbove20BitsAreCountedAsTheyAre) {
    // All 256 pixels of row 7 carry the largest 32-bit code.
    const auto frame = frameOf([](int row, int) { return row == 7 ? 0xFFFFFFFFu : 5000u; });
    const FrameStatistics s = checkedStatistics(*frame, sensorFrame());
    EXPECT_EQ(s.saturated, 256u);
    EXPECT_EQ(s.maxCode, 0xFFFFFFFFu);
    EXPECT_EQ(s.max, currentValue(0xFFFFFFFFu, 25, 180));
    EXPECT_EQ(s.histogram[255], 256u);
    // The mean exceeds the current of code 5000 only because row 7's huge codes enter it
    // unclipped.
    EXPECT_GT(s.mean, currentValue(5000, 25, 180));
}

TEST(FrameStatistics, AFrameOfTheWrongSizeCountsNothing) {
    CapturedFrame shortFrame;
    shortFrame.samples.assign(100, 5000);
    // 100 samples instead of a full frame.
    EXPECT_EQ(frameStatistics(shortFrame, sensorFrame()).pixels, 0u);
    EXPECT_TRUE(lineProfile(shortFrame, sensorFrame(), ProfileAxis::Row).currents.empty());
}

// The table behind the fast histogram gives the bin of the plain conversion for every code.
TEST(CodeBins, EveryCodeFallsInTheBinOfItsCurrent) {
    // Beside the ranges: degenerate factors that must still give a bin (0) and never a fault.
    for (const auto& [rangeFactor, int0Time] :
         {std::pair{25, 180}, {4, 180}, {4, 4000}, {25, 1}, {0, 180}, {25, 0}, {-4, 180}}) {
        // A fresh table for each conversion pair, including zero and negative factors.
        const CodeBins bins(rangeFactor, int0Time);
        const double fullScale = fullScaleCurrent(rangeFactor, int0Time);
        const auto plainBin = [&](std::uint32_t code) {
            return static_cast<std::uint32_t>(
                histogramBin(currentValue(code, rangeFactor, int0Time), fullScale));
        };
        int mismatches = 0;
        // Codes run 10 past full scale, and then three far larger codes are tried, so out-of-range
        // codes are covered too.
        for (std::uint32_t code = 0; code <= frame::fullScale + 10; ++code)
            mismatches += bins.bin(code) != plainBin(code);
        for (std::uint32_t code : {0x100000u, 0x7FFFFFFFu, 0xFFFFFFFFu})
            mismatches += bins.bin(code) != plainBin(code);
        EXPECT_EQ(mismatches, 0) << "range factor " << rangeFactor << ", INT0 " << int0Time;
        // The table reports exact for every pair here, the degenerate ones included.
        EXPECT_TRUE(bins.exact());
    }
}

TEST(LineProfile, RunsAlongTheCentreRowOrColumnOfTheRegion) {
    const auto frame = frameOf([](int row, int column) { return 4096 + 1000 * row + column; });
    const auto current = [&](int row, int column) {
        return currentValue(frame->samples[static_cast<std::size_t>(row * 256 + column)], 25, 180);
    };
    // The corners are inclusive, so the centre row is (20 + 40) / 2 = 30 and the centre column is
    // (10 + 14) / 2 = 12.
    const QRect region(QPoint(10, 20), QPoint(14, 40)); // columns 10–14, rows 20–40
    const LineProfile row = lineProfile(*frame, region, ProfileAxis::Row);
    EXPECT_EQ(row.line, 30);
    EXPECT_EQ(row.first, 10);
    ASSERT_EQ(row.currents.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(row.currents[static_cast<std::size_t>(i)], current(30, 10 + i));

    const LineProfile column = lineProfile(*frame, region, ProfileAxis::Column);
    EXPECT_EQ(column.line, 12);
    EXPECT_EQ(column.first, 20);
    ASSERT_EQ(column.currents.size(), 21u);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(column.currents[static_cast<std::size_t>(i)], current(20 + i, 12));

    const LineProfile whole = lineProfile(*frame, QRect(-50, -50, 1000, 1000), ProfileAxis::Row);
    // The region clips to 0–255, and (0 + 255) / 2 gives 127 by integer division.
    EXPECT_EQ(whole.line, 127);
    EXPECT_EQ(whole.currents.size(), 256u);
    // A region wholly off the sensor gives no profile.
    EXPECT_TRUE(lineProfile(*frame, QRect(300, 300, 5, 5), ProfileAxis::Column).currents.empty());
}

} // namespace
