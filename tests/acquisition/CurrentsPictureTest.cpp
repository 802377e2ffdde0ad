// The currents picture's parts: the enlargement of the presentation image against Qt's, the
// percentiles against a sorted copy, the smoothing, the running mean, the scale's round values, the
// colour maps, and the whole picture against its plain reference.
#include "acquisition/CurrentsPicture.h"
#include "acquisition/ColourMap.h"
#include "acquisition/Contrast.h"
#include "acquisition/PictureScaling.h"

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <numeric>
#include <random>

using namespace quorin;

namespace {

// Defaults give every frame the same conversion and capture 1, so RunningMean keeps them together
// unless a test changes one.
CapturedFramePtr frameOf(std::vector<std::uint32_t> samples, Conversion conversion = {},
                         std::uint64_t capture = 1) {
    auto f = std::make_shared<CapturedFrame>();
    f->samples = std::move(samples);
    f->conversion = conversion;
    f->capture = capture;
    return f;
}

CapturedFramePtr uniformFrame(std::uint32_t code, Conversion conversion = {}, std::uint64_t capture = 1) {
    return frameOf(std::vector<std::uint32_t>(frame::pixelCount, code), conversion, capture);
}

bool identical(const cv::Mat& a, const cv::Mat& b) {
    // a != b gives a single-channel mask when the inputs are single channel, as index pictures
    // are; any nonzero element is a difference.
    return a.size() == b.size() && a.type() == b.type() && cv::countNonZero(a != b) == 0;
}

} // namespace

// Grey and colour pictures, to the presentation size and to each full-screen size: Qt's pixels.
TEST(PictureScaling, EnlargesAsQtDoesPixelForPixel) {
    std::mt19937 random(5);
    for (const int type : {CV_8UC1, CV_8UC4})
        for (const int side : {750, 600, 880, 1000, 257}) {
            cv::Mat picture(256, 256, type);
            cv::randu(picture, 0, 256);
            if (type == CV_8UC4) // RGB32: opaque
                for (int r = 0; r < picture.rows; ++r)
                    for (int c = 0; c < picture.cols; ++c)
                        picture.at<cv::Vec4b>(r, c)[3] = 255;
            const QImage fast = smoothEnlarged(picture, side);
            EXPECT_EQ(fast.format(), QImage::Format_RGB32);
            // QImage equality compares every pixel, so the fast enlargement must match exactly,
            // not approximately.
            EXPECT_TRUE(fast == smoothEnlargedReference(picture, side))
                << "type " << type << " side " << side;
        }
}

// As numpy's percentile: linear between the two nearest ranks.
TEST(Quantiles, InterpolateBetweenRanksAsNumpyDoes) {
    std::vector<std::int32_t> values(1000);
    std::iota(values.begin(), values.end(), 1);
    std::shuffle(values.begin(), values.end(), std::mt19937(3));
    // The rank position is 0.005 × 999 = 4.995, between sorted values 5 and 6, giving 5.995; at
    // the other end 0.995 × 999 = 994.005 gives 995.005.
    const auto q = quantiles(values, {}, 0.005, 0.995);
    ASSERT_TRUE(q);
    EXPECT_DOUBLE_EQ(q->low, 5.995); // np.percentile(range(1, 1001), 0.5)
    EXPECT_DOUBLE_EQ(q->high, 995.005);
    // Skipped values do not count; nothing left, no quantile.
    std::vector<std::uint8_t> skip(values.size(), 0);
    for (std::size_t i = 0; i < values.size(); ++i)
        skip[i] = values[i] > 500;
    EXPECT_DOUBLE_EQ(quantiles(values, skip, 0, 1)->high, 500);
    std::fill(skip.begin(), skip.end(), 1);
    // With every value skipped there is no quantile at all.
    EXPECT_FALSE(quantiles(values, skip, 0.005, 0.995));
}

TEST(Quantiles, SelectionMatchesTheSortedCopy) {
    std::mt19937 random(11);
    for (int round = 0; round < 30; ++round) {
        // Rounds 0 to 4 use 1 to 5 values for the smallest cases. The spread of 3 makes many ties,
        // 1 << 25 a wide range, and subtracting spread / 3 makes some values negative.
        const std::size_t n = round < 5 ? static_cast<std::size_t>(round + 1) : frame::pixelCount;
        std::vector<std::int32_t> values(n);
        std::vector<std::uint8_t> skip(n);
        const std::int32_t spread = round % 3 == 0 ? 3 : round % 3 == 1 ? 40000 : 1 << 25;
        for (std::size_t i = 0; i < n; ++i) {
            values[i] = static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(spread)) - spread / 3;
            skip[i] = random() % 50 == 0;
        }
        // Keeping one value makes sure both results exist.
        skip[0] = 0;
        for (const auto& [low, high] : {std::pair{0.005, 0.995}, {0.0, 1.0}, {0.5, 0.5}}) {
            const auto fast = quantiles(values, skip, low, high);
            const auto reference = quantilesReference(values, skip, low, high);
            ASSERT_TRUE(fast && reference);
            // Exact equality: the selection must give the same doubles as the sorted copy.
            EXPECT_EQ(fast->low, reference->low) << "round " << round;
            EXPECT_EQ(fast->high, reference->high) << "round " << round;
        }
    }
}

TEST(ContrastSmoother, TakesTheFirstRangeThenMovesAQuarterOfTheWay) {
    ContrastSmoother smoother;
    // The first range is taken as it is.
    EXPECT_EQ(smoother.next({0, 100}).high, 100);
    // Each end moves a quarter of the way: low 0 + (20 − 0) / 4 = 5, high 100 + (60 − 100) / 4 =
    // 90.
    const QuantilePair moved = smoother.next({20, 60});
    EXPECT_DOUBLE_EQ(moved.low, 5);
    EXPECT_DOUBLE_EQ(moved.high, 90);
    smoother.restart();
    // After restart the next range is again taken as it is.
    EXPECT_EQ(smoother.next({20, 60}).low, 20);
}

struct TicksCase {
    double low, high;
    std::vector<double> values;
    int decimals;
};

class ScaleTicksCases : public ::testing::TestWithParam<TicksCase> {};

TEST_P(ScaleTicksCases, RoundValuesWithinTheScale) {
    const TicksCase c = GetParam();
    const ScaleTicks ticks = scaleTicks(c.low, c.high, 7);
    ASSERT_EQ(ticks.values.size(), c.values.size());
    for (std::size_t i = 0; i < c.values.size(); ++i)
        EXPECT_NEAR(ticks.values[i], c.values[i], 1e-12);
    EXPECT_EQ(ticks.decimals, c.decimals);
}

// Only round values inside the range count: for 3.7 … 87.2 at step 20, 0 and 100 fall outside.
// Decimals follow the step, so 0.02 needs 2 and 0.5 needs 1. The −1.5 … 1.5 case fills all seven
// with step 0.5, and an empty range gives its single value.
INSTANTIATE_TEST_SUITE_P(Scales, ScaleTicksCases,
                         ::testing::Values(TicksCase{0, 10, {0, 2, 4, 6, 8, 10}, 0},
                                           TicksCase{0.013, 0.087, {0.02, 0.04, 0.06, 0.08}, 2},
                                           TicksCase{-1.5, 1.5, {-1.5, -1, -0.5, 0, 0.5, 1, 1.5}, 1},
                                           TicksCase{3.7, 87.2, {20, 40, 60, 80}, 0},
                                           TicksCase{5, 5, {5}, 0}));

TEST(ColourMaps, EndsAndSaturation) {
    const Palette& viridis = palette(ColourMap::Viridis);
    // Levels run from firstLevelIndex over levelCount entries; saturated and outside pixels have
    // entries of their own, and 0xFF in the top byte is full opacity.
    EXPECT_EQ(viridis[firstLevelIndex], 0xFF440154u);                  // viridis starts dark purple
    EXPECT_EQ(viridis[firstLevelIndex + levelCount - 1], 0xFFFDE725u); // and ends yellow
    const Palette& grey = palette(ColourMap::Grey);
    EXPECT_EQ(grey[firstLevelIndex], 0xFF000000u);
    EXPECT_EQ(grey[firstLevelIndex + levelCount - 1], 0xFFFFFFFFu);
    for (const Palette* p : {&viridis, &grey}) {
        EXPECT_EQ((*p)[saturatedIndex], saturatedColour);
        EXPECT_EQ((*p)[outsideIndex], 0xFF000000u);
    }
}

TEST(RunningMean, SumsTheLastFramesAndRestartsOnAnotherConversionCaptureOrLength) {
    RunningMean mean;
    for (std::uint32_t code : {5096u, 6096u, 7096u})
        mean.add(uniformFrame(code), 2);
    EXPECT_EQ(mean.count(), 2);
    EXPECT_EQ(mean.sums()[123], 2000u + 3000u); // the oldest has left
    // (2000 + 3000) / 2 = 2500, plus the 4096 offset.
    EXPECT_EQ(mean.averagedFrame()->samples[123], 4096u + 2500u);
    mean.add(uniformFrame(frame::fullScale), 2);
    EXPECT_EQ(mean.saturated()[0], 1);
    // The saturated count rises for the full-scale frame, and its signal enters the sum.
    EXPECT_EQ(mean.sums()[0], 3000u + (frame::fullScale - 4096u));
    mean.add(uniformFrame(0x2000000u), 2); // beyond 20 bits: counts as full scale
    EXPECT_EQ(mean.saturated()[0], 2);
    EXPECT_EQ(mean.sums()[0], 2 * (frame::fullScale - 4096u));

    // Each change below (conversion, capture, then length 2 to 4) starts the mean over with the
    // new frame alone.
    mean.add(uniformFrame(5096, Conversion{4, 400}), 2);
    EXPECT_EQ(mean.count(), 1) << "another conversion";
    mean.add(uniformFrame(5096, Conversion{4, 400}, 2), 2);
    EXPECT_EQ(mean.count(), 1) << "another capture";
    mean.add(uniformFrame(5096, Conversion{4, 400}, 2), 4);
    EXPECT_EQ(mean.count(), 1) << "another length";
    EXPECT_EQ(mean.sums()[0], 1000u);
    mean.add(uniformFrame(3000, Conversion{4, 400}, 2), 4); // below zero signal counts as none
    EXPECT_EQ(mean.sums()[0], 1000u);
    // The sum 1000 over 2 frames is 500 above the 4096 offset.
    EXPECT_EQ(mean.averagedFrame()->samples[0], 4096u + 500u);
}

namespace {

// A frame whose pixel 0 reads a chosen current: 1 nA is 1048576 / (25 / 180 × 1000) codes.
std::uint32_t codeFor(double nanoAmperes, Conversion conversion = {}) {
    // Adding 0.5 rounds to the nearest code, and 4096 is the zero-signal code: at the 25/180
    // conversion named above, 5 nA is 37748.7 codes, rounded to 37749 and sent as code 41845.
    return 4096 + static_cast<std::uint32_t>(nanoAmperes / nanoAmperesPerCode(conversion) + 0.5);
}

} // namespace

// Fixed 0 … 10 nA: the low end is the first level, the high end and above the last, a saturated pixel
// its own colour, and the dark's current is taken off pixel by pixel.
TEST(CurrentsPicture, FixedScaleMapsCurrentsToLevels) {
    // Every other pixel reads 5 nA, half of the fixed 0 … 10 scale, so it should land on the
    // middle level.
    std::vector<std::uint32_t> samples(frame::pixelCount, codeFor(5));
    samples[0] = codeFor(0);
    samples[1] = codeFor(10);
    samples[2] = codeFor(30);
    samples[3] = frame::fullScale;
    samples[4] = 100; // below zero signal: 0 nA
    PictureSettings settings;
    settings.currents = true;
    settings.autoContrast = false;
    settings.low = 0;
    settings.high = 10;
    CurrentsPicture picture;
    cv::Mat indices;
    const CurrentsFrame shown = picture.render(frameOf(samples), settings, indices);
    EXPECT_EQ(shown.scale, (ColourScale{0, 10}));
    const std::uint8_t* index = indices.ptr<std::uint8_t>();
    EXPECT_EQ(index[0], firstLevelIndex);
    EXPECT_EQ(index[1], firstLevelIndex + levelCount - 1);
    EXPECT_EQ(index[2], firstLevelIndex + levelCount - 1);
    EXPECT_EQ(index[3], saturatedIndex);
    EXPECT_EQ(index[4], firstLevelIndex);
    EXPECT_EQ(index[5], firstLevelIndex + levelCount / 2);

    // A uniform dark of 5 nA is taken off each pixel before the scale is applied.
    settings.dark = std::make_shared<const std::vector<std::uint32_t>>(frame::pixelCount, codeFor(5));
    picture.render(frameOf(samples), settings, indices);
    EXPECT_EQ(indices.ptr<std::uint8_t>()[5], firstLevelIndex) << "5 nA less its dark of 5 nA";
    EXPECT_EQ(indices.ptr<std::uint8_t>()[2], firstLevelIndex + levelCount - 1)
        << "30 less 5 is 25 nA, beyond 10";
}

// Noisy frames with a dark, defects and saturated pixels, automatic and fixed, through several means
// and a change of conversion: the picture and its scale are the reference's.
TEST(CurrentsPicture, MatchesThePlainReference) {
    std::mt19937 random(23);
    PictureSettings settings;
    settings.currents = true;
    auto dark = std::make_shared<std::vector<std::uint32_t>>(frame::pixelCount);
    auto defects = std::make_shared<std::vector<std::uint8_t>>(frame::pixelCount);
    std::vector<std::uint32_t> scene(frame::pixelCount);
    // The dark runs from 4000 to 7999, about one pixel in 300 is marked defective with 2, and the
    // scene lies up to 900000 codes above its dark.
    for (std::size_t p = 0; p < frame::pixelCount; ++p) {
        (*dark)[p] = 4000 + random() % 4000;
        (*defects)[p] = random() % 300 == 0 ? 2 : 0;
        scene[p] = (*dark)[p] + random() % 900000;
    }
    settings.defects = defects;
    CurrentsPicture picture;
    cv::Mat indices, expected;
    for (int i = 0; i < 24; ++i) {
        // The mean's length changes at frames 10 and 18. Frames 6, 13 and 20 use the fixed −2 … 40
        // scale, the dark applies from frame 5, and the conversion changes at frame 14.
        settings.averaging = i < 10 ? 4 : i < 18 ? 16 : 1;
        settings.autoContrast = i % 7 != 6;
        settings.low = -2;
        settings.high = 40;
        settings.dark = i >= 5 ? dark : nullptr;
        const Conversion conversion = i < 14 ? Conversion{25, 180} : Conversion{4, 400};
        std::vector<std::uint32_t> samples(frame::pixelCount);
        for (std::size_t p = 0; p < frame::pixelCount; ++p)
            samples[p] =
                p % 1009 == static_cast<std::size_t>(i) ? frame::fullScale : scene[p] + random() % 512 - 256;
        const std::optional<QuantilePair> before = picture.smoothed();
        // The smoothing goes on within a run of automatic frames of one conversion and one dark.
        const bool continues = picture.mean().count() > 0 &&
                               picture.mean().newest()->conversion == conversion && i != 5 && i % 7 != 0;
        const CurrentsFrame fast = picture.render(frameOf(samples, conversion), settings, indices);
        // The reference gets the frames the running mean holds after this render, and the earlier
        // smoothed range only when the smoothing continues.
        const std::vector<CapturedFramePtr> held(picture.mean().frames().begin(),
                                                 picture.mean().frames().end());
        const CurrentsFrame reference =
            renderCurrentsReference(held, settings, continues ? before : std::nullopt, expected);
        ASSERT_TRUE(identical(indices, expected)) << "frame " << i;
        EXPECT_EQ(fast.scale, reference.scale) << "frame " << i;
        ASSERT_EQ(fast.percentiles.has_value(), reference.percentiles.has_value());
        EXPECT_EQ(fast.percentiles->low, reference.percentiles->low);
    }
}
