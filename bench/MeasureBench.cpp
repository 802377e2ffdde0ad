// The Measurements window's work per frame: statistics with the current histogram over a whole frame
// (fast path beside its reference, checked equal first), and one redraw of its three plots offscreen
// with a full 60 s series at 30 frames/s.
#include "bench/BenchSupport.h"
#include "measure/FrameStatistics.h"
#include "measure/MeasurementsWindow.h"
#include "measure/SensorRegion.h"

#include <QApplication>

#include <memory>

using namespace quorin;
using namespace quorin::measure;
using quorin::bench::CalibratedScene;

namespace {

// The scene's frame as the acquisition thread publishes it, with a corner of saturated pixels.
std::shared_ptr<CapturedFrame> sceneFrame(const CalibratedScene& scene) {
    auto frame = std::make_shared<CapturedFrame>();
    frame->samples.resize(frame::pixelCount);
    for (std::size_t p = 0; p < frame::pixelCount; ++p)
        frame->samples[p] =
            p % 256 < 8 && p < 2048 ? frame::fullScale : frame::decodeSample(&scene.bytes[p * 4]);
    return frame;
}

void BM_FrameStats_Reference(benchmark::State& state) {
    const CalibratedScene scene;
    const auto frame = sceneFrame(scene);
    for (auto _ : state) {
        FrameStatistics s = frameStatisticsReference(*frame, sensorFrame());
        benchmark::DoNotOptimize(s);
    }
}

void BM_FrameStats(benchmark::State& state) {
    const CalibratedScene scene;
    const auto frame = sceneFrame(scene);
    FrameStatistics expected = frameStatisticsReference(*frame, sensorFrame());
    if (!(frameStatistics(*frame, sensorFrame()) == expected))
        return state.SkipWithError("fast statistics differ from the reference");
    bench::pairedRun(
        state, [&] { expected = frameStatisticsReference(*frame, sensorFrame()); },
        [&] {
            FrameStatistics s = frameStatistics(*frame, sensorFrame());
            benchmark::DoNotOptimize(s);
        });
}

// Frames come at 30 frames/s; each iteration takes one more (untimed) and times the redraw.
void BM_MeasurementsRedraw(benchmark::State& state) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return state.SkipWithError("needs a QApplication");
    const CalibratedScene scene;
    const auto base = sceneFrame(scene);
    LatestFrame latest;
    MeasurementsWindow window;
    window.setFrameSource(&latest);
    window.show();
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t sequence = 0;
    auto takeNext = [&] {
        auto frame = std::make_shared<CapturedFrame>(*base);
        frame->samples[sequence % frame::pixelCount] += 1000; // each frame a little different
        frame->sequence = sequence;
        frame->time = start + std::chrono::microseconds(sequence * 33'333);
        ++sequence;
        latest.publish(std::move(frame));
        window.takeFrame();
    };
    while (sequence < 60 * 30)
        takeNext();
    if (window.measurements().series().points().size() < 1790)
        return state.SkipWithError("the series is not full");
    for (auto _ : state) {
        takeNext();
        const auto t0 = std::chrono::steady_clock::now();
        window.redrawPlots();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["series_points"] = static_cast<double>(window.measurements().series().points().size());
}

} // namespace

BENCHMARK(BM_FrameStats_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameStats)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeasurementsRedraw)->UseManualTime()->Unit(benchmark::kMillisecond);
