// The per-frame work of the acquisition thread: grey mapping, orientation, the 15th-frame
// evaluation of a reference collection, and the whole hand-over from four complete blocks to the
// emit. Each fast path is checked byte for byte against its reference before it is timed.
#include "acquisition/Orientation.h"
#include "acquisition/Quorin_VideoThread.h"
#include "acquisition/ReferenceCollection.h"
#include "bench/BenchSupport.h"

#include <opencv2/core.hpp>

#include <random>

using namespace quorin;
using quorin::bench::CalibratedScene;

namespace {

// The sizes are compared first, since OpenCV's element comparison needs equal sizes. An empty
// result against a non-empty one is then simply unequal.
bool identical(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && cv::countNonZero(a != b) == 0;
}

// The four rotations, each with its second member false and true: eight states in all.
constexpr Orientation allStates[] = {{0, false},   {0, true},   {90, false},  {90, true},
                                     {180, false}, {180, true}, {270, false}, {270, true}};

void BM_GreyFrame_Reference(benchmark::State& state) {
    const CalibratedScene scene;
    cv::Mat grey;
    for (auto _ : state) {
        buildGreyFrameReference(scene.samples(), scene.maps, grey);
        benchmark::DoNotOptimize(grey.data);
    }
}

// Both results are built once and compared before bench::pairedRun times them, the reference
// first.
void BM_GreyFrame(benchmark::State& state) {
    const CalibratedScene scene;
    cv::Mat expected, grey;
    buildGreyFrameReference(scene.samples(), scene.maps, expected);
    buildGreyFrame(scene.samples(), scene.maps, grey);
    if (!identical(grey, expected))
        return state.SkipWithError("fast grey frame differs from the reference");
    bench::pairedRun(
        state, [&] { buildGreyFrameReference(scene.samples(), scene.maps, expected); },
        [&] {
            buildGreyFrame(scene.samples(), scene.maps, grey);
            benchmark::DoNotOptimize(grey.data);
        });
}

// One iteration orients the grey frame in all eight states, so its time is the sum of eight
// orientations.
void BM_Orient_Reference(benchmark::State& state) {
    const CalibratedScene scene;
    const cv::Mat grey = buildGreyFrame(scene.samples(), scene.maps);
    cv::Mat oriented;
    for (auto _ : state)
        for (Orientation o : allStates) {
            orientFrameReference(grey, o, oriented);
            benchmark::DoNotOptimize(oriented.data);
        }
}

// scratch is passed to every fast call and kept across iterations, like oriented.
void BM_Orient(benchmark::State& state) {
    const CalibratedScene scene;
    const cv::Mat grey = buildGreyFrame(scene.samples(), scene.maps);
    cv::Mat expected, oriented, scratch;
    // Every state must match before anything is timed; the first difference stops the benchmark.
    for (Orientation o : allStates) {
        orientFrameReference(grey, o, expected);
        orientFrame(grey, o, oriented, scratch);
        if (!identical(oriented, expected))
            return state.SkipWithError("fast orientation differs from the reference");
    }
    bench::pairedRun(
        state,
        [&] {
            for (Orientation o : allStates)
                orientFrameReference(grey, o, expected);
        },
        [&] {
            for (Orientation o : allStates) {
                orientFrame(grey, o, oriented, scratch);
                benchmark::DoNotOptimize(oriented.data);
            }
        });
}

// store holds referenceFrames frames of pixelCount samples, filled from seed 9 with values 500000
// to 519999. evaluate turns them into per-pixel trimmed means, then into levels with
// fullOnLevelFactor. All three vectors are sized once and overwritten by each call.
struct Collection {
    Collection()
        : store(referenceFrames * frame::pixelCount), means(frame::pixelCount), levels(frame::pixelCount) {
        std::mt19937 random(9);
        for (auto& v : store)
            v = 500000 + random() % 20000;
    }
    void evaluate(bool reference) {
        const SampleStore view(store.data(), store.size());
        // The fixed-extent span needs means to hold exactly pixelCount values, which the
        // constructor ensures.
        const std::span<std::uint32_t, frame::pixelCount> out(means.data(), frame::pixelCount);
        // Either variant writes into the same means, so levelsFromMeans sees the same input shape
        // for both.
        reference ? trimmedMeansReference(view, out) : trimmedMeans(view, out);
        levelsFromMeans(means, fullOnLevelFactor, levels);
    }
    std::vector<std::uint32_t> store, means, levels;
};

void BM_Collect15_Reference(benchmark::State& state) {
    Collection c;
    for (auto _ : state) {
        c.evaluate(true);
        benchmark::DoNotOptimize(c.levels.data());
    }
}

// Each Collection is filled from seed 9, so both hold the same samples. Means and levels are both
// compared, so a means difference is caught even when the levels agree.
void BM_Collect15(benchmark::State& state) {
    Collection reference, fast;
    reference.evaluate(true);
    fast.evaluate(false);
    if (fast.levels != reference.levels || fast.means != reference.means)
        return state.SkipWithError("fast trimmed means differ from the reference");
    bench::pairedRun(
        state, [&] { reference.evaluate(true); },
        [&] {
            fast.evaluate(false);
            benchmark::DoNotOptimize(fast.levels.data());
        });
}

// From the frame's bytes, as the board sent them, to the presentation image: the frame decoded once
// (as the loop publishes it), then the grey picture.
void BM_FrameTotal(benchmark::State& state) {
    const CalibratedScene scene;
    Quorin_VideoThread thread;
    // The maps are set once outside the loop, so each iteration times only the decoding and
    // processFrame.
    thread.setLevelMaps(std::make_shared<const LevelMaps>(scene.maps));
    for (auto _ : state) {
        // The decoding happens inside the timed loop, with {} as the second argument, so its cost
        // is part of the total.
        const CapturedFramePtr captured = captureFrame(scene.frame(), {});
        QImage image = thread.processFrame(captured);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_GreyFrame_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GreyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Orient_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Orient)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Collect15_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Collect15)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameTotal)->Unit(benchmark::kMillisecond);
