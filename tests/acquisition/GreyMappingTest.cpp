/*
 * Tests the mapping of 32-bit raw samples to 8-bit grey between per-pixel lower and upper levels.
 * The cases pin greyLevel's exact results, including where the levels are degenerate. Every frame
 * test also builds the picture through both buildGreyFrame and buildGreyFrameReference and demands
 * identical bytes. So the fast path may change only if it keeps matching the reference, which the
 * exhaustive difference sweep checks.
 */
#include "acquisition/GreyMapping.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace frame = quorin::frame;
using quorin::LevelMaps;

namespace {

// A full frame of raw samples, all zero until set, in the order the sample index p runs: row p /
// 256, column p % 256.
struct RawFrameBuffer {
    std::vector<std::uint32_t> samples = std::vector<std::uint32_t>(frame::pixelCount);
    void set(std::size_t p, std::uint32_t v) { samples[p] = v; }
    quorin::FrameSamples view() const { return quorin::FrameSamples(samples.data(), frame::pixelCount); }
};

cv::Mat fast(const RawFrameBuffer& f, const LevelMaps& maps) {
    return quorin::buildGreyFrame(f.view(), maps);
}

cv::Mat reference(const RawFrameBuffer& f, const LevelMaps& maps) {
    cv::Mat grey;
    quorin::buildGreyFrameReference(f.view(), maps, grey);
    return grey;
}

// Compares the raw buffers from datastart to dataend, so it relies on both mats being continuous,
// as freshly built frames are.
bool identical(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && std::equal(a.datastart, a.dataend, b.datastart);
}

} // namespace

struct GreyCase {
    std::uint32_t sample, lower, upper;
    int grey;
};

class GreyLevelCases : public ::testing::TestWithParam<GreyCase> {};

// Each case sits at one pixel of an otherwise random frame, through both paths.
TEST_P(GreyLevelCases, MapsSampleBetweenItsLevels) {
    const GreyCase c = GetParam();
    EXPECT_EQ(quorin::greyLevel(c.sample, c.lower, c.upper), c.grey);
    // Every other pixel keeps the levels 4096 and 1048575, the same ones LevelMaps() gives by
    // default, so only pixel p tests the case's own levels.
    std::vector<std::uint32_t> lower(frame::pixelCount, 4096), upper(frame::pixelCount, 1048575);
    constexpr std::size_t p = 40000 + 3; // row 156, column 67
    lower[p] = c.lower;
    upper[p] = c.upper;
    const LevelMaps maps(lower, upper);
    RawFrameBuffer f;
    f.set(p, c.sample);
    const cv::Mat grey = fast(f, maps);
    ASSERT_EQ(grey.rows, 256);
    ASSERT_EQ(grey.type(), CV_8UC1);
    EXPECT_EQ(grey.at<std::uint8_t>(156, 67), c.grey);
    EXPECT_TRUE(identical(grey, reference(f, maps)));
}

// The values show the rule: with d = sample − lower, grey is the floor of d × 255 / range, held to
// 0 and 255. For example, 528384 gives d = 524288, and 524288 × 255 / 1044479 = 128.0001, so 128.
// In the last case, d = 17343009, and d × 255 wraps to 127499999, which divided by 1044479 gives
// 122.
INSTANTIATE_TEST_SUITE_P(
    Edges, GreyLevelCases,
    ::testing::Values(GreyCase{0, 4096, 1048575, 0}, GreyCase{4095, 4096, 1048575, 0},
                      GreyCase{4096, 4096, 1048575, 0}, GreyCase{8192, 4096, 1048575, 1},
                      GreyCase{524288, 4096, 1048575, 127}, GreyCase{528384, 4096, 1048575, 128},
                      GreyCase{1048575, 4096, 1048575, 255},
                      GreyCase{0, 5000, 44999, 255}, // narrower than 40000: white whatever the sample
                      GreyCase{900000, 5000, 44999, 255},
                      GreyCase{1048575, 600000, 5000, 0}, // upper below lower: black for every 20-bit sample
                      GreyCase{5000, 600000, 5000, 0}, GreyCase{7000, 7000, 600000, 0}, // at the lower level
                      GreyCase{600000, 7000, 600000, 255},                              // at the upper level
                      GreyCase{900000, 7000, 600000, 255},                              // above it
                      GreyCase{6999, 7000, 600000, 0},                                  // just below it
                      GreyCase{0x80001000u, 4096, 1048575, 0},  // d negative in 32 bits
                      GreyCase{17347105, 4096, 1048575, 122})); // d × 255 wraps in 32 bits

TEST(GreyMapping, SampleOrderIsRowMajorAcrossTheFourBlocks) {
    RawFrameBuffer f;
    for (std::size_t p = 0; p < frame::pixelCount; ++p)
        f.set(p, 4096 + static_cast<std::uint32_t>((p / 256 + p % 256) % 256) * 4096);
    const cv::Mat grey = fast(f, LevelMaps());
    for (int row : {0, 63, 64, 200, 255})
        for (int col : {0, 1, 255})
            EXPECT_EQ(grey.at<std::uint8_t>(row, col),
                      quorin::greyLevel(4096 + ((row + col) % 256) * 4096, 4096, 1048575))
                << row << "," << col;
}

// Calibrated maps with a spread, and hostile maps and samples: both paths agree byte for byte.
TEST(GreyMapping, FastPathMatchesReferenceOnRandomFrames) {
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        std::vector<std::uint32_t> lower(frame::pixelCount), upper(frame::pixelCount);
        RawFrameBuffer f;
        for (std::size_t p = 0; p < frame::pixelCount; ++p) {
            if (round % 3 == 0) { // calibrated
                lower[p] = 3000 + random() % 3000;
                upper[p] = 300000 + random() % 700000;
                f.set(p, random() % 1100000);
            } else if (round % 3 == 1) { // anything at all
                lower[p] = random();
                // Three times in four, upper is independent of lower and may lie below it.
                // Otherwise it lies up to 80000 above lower, so ranges under 40000 occur and the
                // sum may wrap.
                upper[p] = random() % 4 ? random() : lower[p] + random() % 80000;
                f.set(p, random());
            } else { // samples on exact multiples of the range: quotients that are whole numbers
                lower[p] = 4096 + random() % 5000;
                upper[p] = lower[p] + 40000 + random() % 1000000;
                const std::uint32_t range = upper[p] - lower[p];
                const std::uint32_t k = random() % 257;
                f.set(p,
                      lower[p] + static_cast<std::uint32_t>(std::uint64_t(k) * range / 255) + random() % 2);
            }
        }
        const LevelMaps maps(lower, upper);
        EXPECT_TRUE(identical(fast(f, maps), reference(f, maps))) << "round " << round;
    }
}

// Every difference d from 0 to 2^22 against ranges from the narrowest to beyond 20 bits.
TEST(GreyMapping, FastPathMatchesReferenceForEveryDifference) {
    for (std::uint32_t range : {40000u, 40001u, 65535u, 262143u, 1044479u, 1048575u, 16777215u}) {
        const LevelMaps maps(std::vector<std::uint32_t>(frame::pixelCount, 4096),
                             std::vector<std::uint32_t>(frame::pixelCount, 4096 + range));
        RawFrameBuffer f;
        // Each frame covers the next 65536 differences, so 64 frames reach every d below 2^22.
        for (std::uint32_t first = 0; first < (1u << 22); first += frame::pixelCount) {
            for (std::uint32_t p = 0; p < frame::pixelCount; ++p)
                f.set(p, 4096 + first + p);
            ASSERT_TRUE(identical(fast(f, maps), reference(f, maps)))
                << "range " << range << " from " << first;
        }
    }
}
