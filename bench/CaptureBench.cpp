// Frames through the real acquisition thread from the simulated board: the rate at unlimited pace,
// also with a consumer measuring every published frame, and the processor share of a capture at the
// board's 9 frames/s; with the emulated USB bridge, the rate through libftdi1, libusb and the bridge
// beside the rate straight from the simulated backend; and the capture showing currents beside the grey one.
#include "acquisition/Quorin_VideoThread.h"
#include "bench/BenchSupport.h"
#include "measure/FrameStatistics.h"
#include "measure/SensorRegion.h"
#include "sim/SimulatedBoard.h"
#ifdef QUORIN_BENCH_USB
#include "device/ftdi/RealBoardBackend.h"
#include "usbsim/EmulatedUsb.h"
#endif

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <ctime>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>

namespace {

struct CaptureRun {
    double seconds = 0;
    double cpuSeconds = 0;
    int frames = 0;
    std::uint64_t measured = 0; // frames whose statistics the consumer computed
    std::uint64_t skipped = 0;  // frames it did not see
};

enum class Link { Simulated, Usb };

// A window's work beside the loop, on its own thread: takes each frame the loop publishes as soon as it
// can (1 ms apart when none is new) and computes its statistics over the whole frame.
class MeasuringConsumer {
public:
    explicit MeasuringConsumer(quorin::LatestFrame& frames)
        : worker_([this, &frames] {
              while (running_.load(std::memory_order_relaxed)) {
                  quorin::LatestFrame::Taken taken = frames.take();
                  skipped_ += taken.skipped;
                  if (!taken.frame) {
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      continue;
                  }
                  quorin::measure::FrameStatistics statistics =
                      quorin::measure::frameStatistics(*taken.frame, quorin::measure::sensorFrame());
                  benchmark::DoNotOptimize(statistics);
                  ++measured_;
              }
          }) {}
    // Stops and returns the counts.
    std::pair<std::uint64_t, std::uint64_t> finish() {
        running_.store(false, std::memory_order_relaxed);
        worker_.join();
        return {measured_, skipped_};
    }

private:
    std::atomic<bool> running_{true};
    std::uint64_t measured_ = 0;
    std::uint64_t skipped_ = 0;
    std::thread worker_; // last: starts once the counts exist
};

// Captures for `duration` and counts the pictures the loop emits; with `measure`, a consumer measures
// the published frames meanwhile.
CaptureRun capture(bool unlimitedPace, std::chrono::milliseconds duration, Link link = Link::Simulated,
                   bool measure = false, const quorin::PictureSettings& picture = {}) {
    auto backend = quorin::sim::installSimulatedBackend();
    backend->board()->setUnlimitedPace(unlimitedPace);
#ifdef QUORIN_BENCH_USB
    std::unique_ptr<quorin::usbsim::EmulatedUsb> usb;
    if (link == Link::Usb) {
        usb = std::make_unique<quorin::usbsim::EmulatedUsb>(backend->board());
        quorin::driver::installBackend(quorin::driver::makeRealBoardBackend());
    }
#endif
    FT_HANDLE handle = nullptr;
    FT_OpenEx(quorin::sim::defaultSerial, FT_OPEN_BY_SERIAL_NUMBER, &handle);
    if (link == Link::Usb) { // the bridge's part of the open configuration
        FT_SetBitMode(handle, FT_BITMODE_RESET, FT_BITMODE_SYNC_FIFO);
        FT_SetUSBParameters(handle, 65536, 65536);
    }
    Quorin_VideoThread thread;
    thread.setPictureSettings(picture);
    std::atomic<int> frames{0};
    QObject::connect(&thread, &Quorin_VideoThread::labelUishow, [&frames](const QImage&) { ++frames; });
    std::optional<MeasuringConsumer> consumer;
    if (measure)
        consumer.emplace(thread.publishedFrames());
    thread.startAcquisition({.handle = handle, .conversion = {}, .framePeriod = {}, .board = {}});
    // Wait for the first picture, so start-up is not counted.
    while (frames.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int first = frames.load();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = quorin::bench::processCpuSeconds();
    std::this_thread::sleep_for(duration);
    CaptureRun run;
    run.frames = frames.load() - first;
    run.cpuSeconds = quorin::bench::processCpuSeconds() - cpuStart;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    thread.stopAndWait(std::chrono::seconds(5));
    if (consumer)
        std::tie(run.measured, run.skipped) = consumer->finish();
    FT_Close(handle);
    quorin::driver::installBackend(nullptr);
    return run;
}

// Every iteration is one capture; the counters cover them all.
CaptureRun timedCaptures(benchmark::State& state, bool unlimitedPace, std::chrono::milliseconds duration) {
    CaptureRun total;
    for (auto _ : state) {
        const CaptureRun run = capture(unlimitedPace, duration);
        total.frames += run.frames;
        total.seconds += run.seconds;
        total.cpuSeconds += run.cpuSeconds;
        state.SetIterationTime(run.seconds);
    }
    state.counters["fps"] = total.frames / total.seconds;
    return total;
}

void BM_CaptureSim(benchmark::State& state) {
    timedCaptures(state, true, std::chrono::milliseconds(2000));
}

// The unpaced capture with a consumer measuring every published frame, beside the same capture without
// one in the same iteration: the loop must not notice (counter ratio = fps / sim_fps).
void BM_CaptureSimMeasured(benchmark::State& state) {
    CaptureRun measured, plain;
    for (auto _ : state) {
        const CaptureRun withConsumer = capture(true, std::chrono::milliseconds(2000), Link::Simulated, true);
        const CaptureRun without = capture(true, std::chrono::milliseconds(2000));
        for (auto [total, run] : {std::pair{&measured, &withConsumer}, {&plain, &without}}) {
            total->frames += run->frames;
            total->seconds += run->seconds;
            total->measured += run->measured;
            total->skipped += run->skipped;
        }
        state.SetIterationTime(withConsumer.seconds);
    }
    const double fps = measured.frames / measured.seconds;
    const double plainFps = plain.frames / plain.seconds;
    state.counters["fps"] = fps;
    state.counters["sim_fps"] = plainFps;
    state.counters["ratio"] = fps / plainFps;
    state.counters["measured"] = static_cast<double>(measured.measured);
    state.counters["skipped"] = static_cast<double>(measured.skipped);
}

// The unpaced capture showing currents (viridis, automatic contrast, a mean of 8 frames), beside the
// grey capture in the same iteration: the picture must not slow the loop (counter ratio = fps / sim_fps).
void BM_CaptureSimCurrents(benchmark::State& state) {
    quorin::PictureSettings currents;
    currents.currents = true;
    currents.averaging = 8;
    CaptureRun shown, grey;
    for (auto _ : state) {
        const CaptureRun withCurrents =
            capture(true, std::chrono::milliseconds(2000), Link::Simulated, false, currents);
        const CaptureRun plain = capture(true, std::chrono::milliseconds(2000));
        for (auto [total, run] : {std::pair{&shown, &withCurrents}, {&grey, &plain}}) {
            total->frames += run->frames;
            total->seconds += run->seconds;
        }
        state.SetIterationTime(withCurrents.seconds);
    }
    const double fps = shown.frames / shown.seconds;
    const double greyFps = grey.frames / grey.seconds;
    state.counters["fps"] = fps;
    state.counters["sim_fps"] = greyFps;
    state.counters["ratio"] = fps / greyFps;
}

void BM_CaptureSimPaced(benchmark::State& state) {
    const CaptureRun total = timedCaptures(state, false, std::chrono::milliseconds(3000));
    state.counters["cpu_share"] = total.cpuSeconds / total.seconds;
}

} // namespace

#ifdef QUORIN_BENCH_USB
// The same capture through the emulated FT232H, with the simulated backend's rate as the reference.
void BM_CaptureUsb(benchmark::State& state) {
    CaptureRun usb, sim;
    for (auto _ : state) {
        usb = capture(true, std::chrono::milliseconds(2000), Link::Usb);
        sim = capture(true, std::chrono::milliseconds(2000), Link::Simulated);
        state.SetIterationTime(usb.seconds);
    }
    state.counters["fps"] = usb.frames / usb.seconds;
    state.counters["cpu_share"] = usb.cpuSeconds / usb.seconds;
    state.counters["sim_fps"] = sim.frames / sim.seconds;
    state.counters["ratio"] = (usb.frames / usb.seconds) / (sim.frames / sim.seconds);
}
#endif

BENCHMARK(BM_CaptureSim)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CaptureSimMeasured)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CaptureSimCurrents)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
#ifdef QUORIN_BENCH_USB
BENCHMARK(BM_CaptureUsb)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
#endif
BENCHMARK(BM_CaptureSimPaced)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
