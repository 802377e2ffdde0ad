/*
 * Checks the maths of reference acquisition. It covers the per-pixel trimmed mean of the stored
 * frames in its fast and reference forms, the scaling of a mean into a level, and the collector
 * that gathers frames of one kind and conversion until the fifteenth yields the means. It also
 * checks the per-pixel noise map. Every store is laid out frame after frame, so sample s of pixel
 * p sits at s × pixelCount + p, and each test fills it that way. Both mean paths always run on the
 * same store and must agree bit for bit.
 */
#include "acquisition/ReferenceCollection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace frame = quorin::frame;
using quorin::Reference;
using quorin::ReferenceCollector;

namespace {

// Wraps the store in a SampleStore and fills one mean per pixel. It uses the reference path when
// reference is true and the fast path otherwise, so a test can compare the two on identical input.
std::vector<std::uint32_t> runMeans(const std::vector<std::uint32_t>& store, bool reference) {
    std::vector<std::uint32_t> means(frame::pixelCount);
    const quorin::SampleStore view(store.data(), store.size());
    const std::span<std::uint32_t, frame::pixelCount> out(means.data(), frame::pixelCount);
    reference ? quorin::trimmedMeansReference(view, out) : quorin::trimmedMeans(view, out);
    return means;
}

// A frame in which every pixel reads v. When all frames agree on v, the collector's means are v at
// every pixel.
std::vector<std::uint32_t> uniformFrame(std::uint32_t v) {
    return std::vector<std::uint32_t>(frame::pixelCount, v);
}

// Passes the first pixelCount samples of the vector as one frame.
quorin::FrameSamples view(const std::vector<std::uint32_t>& samples) {
    return quorin::FrameSamples(samples.data(), frame::pixelCount);
}

} // namespace

// One pixel's samples and the mean expected once the smallest and largest are dropped. The 13 left
// are then summed and divided by 13 in 32-bit unsigned arithmetic.
struct MeanCase {
    const char* name;
    std::vector<std::uint32_t> samples; // the 15 samples of one pixel
    std::uint32_t mean;
};

class TrimmedMeanCases : public ::testing::TestWithParam<MeanCase> {};

TEST_P(TrimmedMeanCases, DropsSmallestAndLargest) {
    const MeanCase& c = GetParam();
    // Every other pixel stays zero, so only pixel 12345 carries the case.
    std::vector<std::uint32_t> store(quorin::referenceFrames * frame::pixelCount);
    constexpr std::size_t p = 12345;
    // Sample s of the pixel goes to frame s of the store.
    for (int s = 0; s < quorin::referenceFrames; ++s)
        store[s * frame::pixelCount + p] = c.samples[s];
    EXPECT_EQ(runMeans(store, false)[p], c.mean);
    EXPECT_EQ(runMeans(store, true)[p], c.mean);
}

// For "wraps", 13 × 0x40000000 leaves 0x40000000 modulo 2^32, and 0x40000000 / 13 gives 82595524
// with 12 left over. The outlier cases pass only if the extreme sample is dropped rather than
// averaged in.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimmedMeanCases,
    ::testing::Values(
        MeanCase{"identical", std::vector<std::uint32_t>(15, 5000), 5000},
        MeanCase{"one far above",
                 {5000, 5000, 5000, 5000, 5000, 5000, 5000, 900000, 5000, 5000, 5000, 5000, 5000, 5000, 5000},
                 5000},
        MeanCase{"one far below",
                 {5000, 5000, 0, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000},
                 5000},
        // 13 middle samples summing to 13 × 100 + 12 truncate to 100.
        MeanCase{"truncates", {0, 101, 101, 101, 101, 101, 101, 101, 101, 101, 101, 101, 101, 100, 999}, 100},
        // The 13-sample sum wraps in 32 bits: both paths wrap alike.
        MeanCase{"wraps", std::vector<std::uint32_t>(15, 0x40000000u), (13u * 0x40000000u) / 13u}),
    [](const auto& info) {
        // Parameter names may not contain spaces, so each space becomes an underscore, as in
        // one_far_above.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(TrimmedMeans, FastPathMatchesReferenceOnRandomStores) {
    // A fixed seed keeps the store, and so any failure, the same on every run.
    std::mt19937 random(3);
    std::vector<std::uint32_t> store(quorin::referenceFrames * frame::pixelCount);
    // About half the samples fall between 4000 and 1003999, and the rest span the whole 32-bit
    // range. This exercises both realistic values and sums that wrap.
    for (auto& v : store)
        v = random() % 2 ? 4000 + random() % 1000000 : random();
    // Whole vectors are compared, so every pixel must agree.
    EXPECT_EQ(runMeans(store, false), runMeans(store, true));
}

// 5000 maps to 5500 with the on factor and to 4000 with the off factor. Scaled the same way, 4099
// gives 3279.2, which truncates to 3279, and 0xF0000000 scaled up exceeds 32 bits and saturates.
TEST(LevelFromMean, ScalesTruncatesAndSaturates) {
    EXPECT_EQ(quorin::levelFromMean(5000, quorin::fullOnLevelFactor), 5500u);
    EXPECT_EQ(quorin::levelFromMean(5000, quorin::fullOffLevelFactor), 4000u);
    EXPECT_EQ(quorin::levelFromMean(4099, quorin::fullOffLevelFactor), 3279u); // 3279.2
    EXPECT_EQ(quorin::levelFromMean(0xF0000000u, quorin::fullOnLevelFactor), 0xFFFFFFFFu);
}

// The conversion the collector tests add their frames with; the collector must hand back exactly
// this value.
constexpr quorin::Conversion range150{25, 166};

// add returns true only at the fifteenth frame, and the slot counts 1 to 14 before wrapping to 0.
// Frame 3's outlier of 900000 is trimmed away, so every mean is 5000.
TEST(ReferenceCollector, FifteenthFrameYieldsTheMeans) {
    ReferenceCollector collector;
    for (int i = 0; i < 14; ++i) {
        EXPECT_FALSE(collector.add(Reference::FullOn, view(uniformFrame(i == 3 ? 900000 : 5000)), range150));
        EXPECT_EQ(collector.slot(), i + 1);
    }
    EXPECT_TRUE(collector.add(Reference::FullOn, view(uniformFrame(5000)), range150));
    EXPECT_EQ(collector.slot(), 0);
    EXPECT_EQ(collector.means(), std::vector<std::uint32_t>(frame::pixelCount, 5000));
    EXPECT_EQ(collector.conversion(), range150);
}

// A reference never mixes frames of another kind, or frames taken at another range or integration
// time (a collection resumed after the range was changed with the capture stopped).
TEST(ReferenceCollector, FramesOfOtherSettingsStartAfresh) {
    // Each entry differs from the first five frames in exactly one setting: the kind, or one field
    // of the conversion.
    const struct {
        Reference kind;
        quorin::Conversion conversion;
    } laterFrames[] = {
        {Reference::FullOff, range150}, {Reference::FullOn, {4, 400}}, {Reference::FullOn, {25, 250}}};
    for (const auto& later : laterFrames) {
        ReferenceCollector collector;
        // If these five frames of 800000 were kept, the collection would fill at the tenth later
        // frame and the means would not be 5000.
        for (int i = 0; i < 5; ++i)
            collector.add(Reference::FullOn, view(uniformFrame(800000)), range150);
        for (int i = 0; i < 14; ++i)
            ASSERT_FALSE(collector.add(later.kind, view(uniformFrame(5000)), later.conversion));
        ASSERT_TRUE(collector.add(later.kind, view(uniformFrame(5000)), later.conversion));
        // The frames are uniform, so pixel 0 stands for all.
        EXPECT_EQ(collector.means().front(), 5000u);
        EXPECT_EQ(collector.conversion(), later.conversion);
    }
}

// The noise map: each pixel's sample deviation (n − 1) of its 15 currents, clipped at zero signal as
// the current conversion clips, in nA.
TEST(TemporalNoise, IsTheDeviationOfEachPixelsCurrents) {
    // Every pixel defaults to 5000 in all frames, so any pixel not set below has zero deviation.
    std::vector<std::uint32_t> store(quorin::referenceFrames * frame::pixelCount, 5000);
    // Writes one pixel's sample into each frame, taking sample s from sampleOf(s).
    const auto put = [&](std::size_t p, auto sampleOf) {
        for (int s = 0; s < quorin::referenceFrames; ++s)
            store[s * frame::pixelCount + p] = sampleOf(s);
    };
    put(1, [](int s) { return s % 2 ? 5100u : 4900u; }); // ±100 codes
    put(2, [](int s) { return s % 2 ? 4196u : 3000u; }); // 100 codes, or no signal
    put(65535, [](int s) { return 10000u + 70u * s; });  // a ramp
    std::vector<float> noise(frame::pixelCount);
    quorin::temporalNoise(quorin::SampleStore(store.data(), store.size()), 4, 180,
                          std::span<float, frame::pixelCount>(noise));

    // Scaled by the same 4 and 180 that are passed to temporalNoise.
    const double nanoAmperesPerCode = 9.5367431640625e-7 * 4 / 180 * 1000;
    // Two-pass deviation in double: the mean first, then the squared differences from it, divided
    // by n − 1.
    const auto deviation = [](std::vector<double> v) {
        double mean = 0, squares = 0;
        for (double x : v)
            mean += x / v.size();
        for (double x : v)
            squares += (x - mean) * (x - mean);
        return std::sqrt(squares / (v.size() - 1));
    };
    // The expected currents in codes. 4900 and 5100 become 804 and 1004, so zero signal sits at
    // code 4096. 3000 lies below it and clips to 0, while 4196 gives 100. A ramp's constant offset
    // leaves its deviation unchanged, so 70 × s suffices.
    std::vector<double> alternating, clipped, ramp;
    for (int s = 0; s < quorin::referenceFrames; ++s) {
        alternating.push_back(s % 2 ? 1004 : 804);
        clipped.push_back(s % 2 ? 100 : 0);
        ramp.push_back(70.0 * s);
    }
    // Pixel 0 never varies, so its noise is exactly zero.
    EXPECT_EQ(noise[0], 0.0f);
    // EXPECT_FLOAT_EQ allows a few units in the last place, enough to compare float results with
    // the double expectation.
    EXPECT_FLOAT_EQ(noise[1], deviation(alternating) * nanoAmperesPerCode);
    EXPECT_FLOAT_EQ(noise[2], deviation(clipped) * nanoAmperesPerCode);
    EXPECT_FLOAT_EQ(noise[65535], deviation(ramp) * nanoAmperesPerCode);
}
