// The HDF5 recording: N frames through the threaded writer into a file in the temporary directory,
// and the writer's memory over a long recording. Frames carry uniformly spread 20-bit codes, as the
// data export's benchmark does, so the two can be read side by side (BM_Export/1000).
#include "acquisition/FrameCurrents.h"
#include "acquisition/Hdf5RecordingWriter.h"
#include "acquisition/Quorin_VideoThread.h"
#include "bench/BenchSupport.h"
#include "sim/SimulatedBoard.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>

using namespace quorin;

namespace {

CapturedFramePtr spreadFrame(std::uint64_t sequence, std::mt19937& random) {
    auto frame = std::make_shared<CapturedFrame>();
    frame->samples.resize(frame::pixelCount);
    for (auto& sample : frame->samples)
        sample = 3000 + random() % 1000000;
    frame->sequence = sequence;
    frame->time = std::chrono::steady_clock::now();
    return frame;
}

RecordingMetadata benchMetadata() {
    RecordingMetadata m;
    m.title = QStringLiteral("bench");
    m.boardSerial = QStringLiteral("BENCH");
    m.currentRange = QStringLiteral("150nA");
    m.chipType = QStringLiteral("Type A");
    m.mode = QStringLiteral("SCAN");
    return m;
}

QString freshFile(const QTemporaryDir& dir) {
    static int serial = 0;
    return dir.filePath(QStringLiteral("bench_%1.h5").arg(++serial));
}

// The process's resident memory now, in bytes.
double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// N frames made beforehand, pushed at once (the queue holds them all) and written by the writer's
// thread; the time runs from the file's creation to its close. Files are fresh each time, as a
// recording makes them. Counter cpu_ms: the CPU time all threads spent on it, user and system, which
// a busy machine disturbs less than the time.
void BM_Hdf5Record(benchmark::State& state) {
    const QTemporaryDir dir;
    const auto count = static_cast<std::size_t>(state.range(0));
    std::mt19937 random(3);
    std::vector<CapturedFramePtr> frames;
    for (std::size_t i = 0; i < count; ++i)
        frames.push_back(spreadFrame(i, random));
    qint64 bytes = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        const QString path = freshFile(dir);
        const double cpuBefore = quorin::bench::processCpuSeconds();
        Hdf5RecordingWriter writer(path, benchMetadata(), count);
        for (const auto& frame : frames)
            writer.push(frame);
        const auto outcome = writer.close();
        if (!outcome.error.isEmpty() || outcome.frames != count)
            return state.SkipWithError(qPrintable(outcome.error));
        state.PauseTiming();
        cpuSeconds += quorin::bench::processCpuSeconds() - cpuBefore;
        bytes += QFile(path).size();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
    state.counters["cpu_ms"] = cpuSeconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}

// A long recording as the acquisition loop feeds it: each frame made when it "arrives" and let go by
// the producer once pushed, the writer's default queue, the producer holding back only while the
// queue is nearly full (a board exactly as fast as the disk). Counters: the growth of resident memory
// over the process before the recording, at its peak and after the close, the most frames queued,
// and the process's peak resident memory.
void BM_Hdf5RecordMemory(benchmark::State& state) {
    const QTemporaryDir dir;
    const auto count = static_cast<std::uint64_t>(state.range(0));
    std::mt19937 random(3);
    double peakGrowth = 0, grownAfterClose = 0;
    std::size_t mostQueued = 0;
    for (auto _ : state) {
        const QString path = freshFile(dir);
        const double before = residentBytes();
        {
            Hdf5RecordingWriter writer(path, benchMetadata());
            for (std::uint64_t i = 0; i < count; ++i) {
                while (writer.framesQueued() + 2 >= Hdf5RecordingWriter::defaultQueueFrames)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                writer.push(spreadFrame(i, random));
                mostQueued = std::max(mostQueued, writer.framesQueued());
                peakGrowth = std::max(peakGrowth, residentBytes() - before);
            }
            const auto outcome = writer.close();
            if (!outcome.error.isEmpty() || outcome.frames != count)
                return state.SkipWithError(qPrintable(outcome.error));
        }
        grownAfterClose = residentBytes() - before;
        QFile::remove(path);
    }
    state.counters["rss_growth_peak_mib"] = peakGrowth / (1 << 20);
    state.counters["rss_growth_after_close_mib"] = grownAfterClose / (1 << 20);
    state.counters["most_frames_queued"] = static_cast<double>(mostQueued);
    rusage usage{}; // comparable with BM_RecordAndExport's when each runs alone
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The largest resident memory seen while `running` holds, sampled every millisecond.
class ResidentPeak {
public:
    ResidentPeak()
        : sampler_([this] {
              while (running_.load()) {
                  const double now = residentBytes();
                  if (now > peak_.load())
                      peak_.store(now);
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    ~ResidentPeak() { stop(); }
    double stop() {
        running_.store(false);
        if (sampler_.joinable())
            sampler_.join();
        return peak_.load();
    }

private:
    std::atomic<bool> running_{true};
    std::atomic<double> peak_{0};
    std::thread sampler_;
};

// An HDF5-only recording of N frames from the simulated board, armed on the acquisition thread as
// the save panel arms it (no CSV: no raw frame is buffered). Counters: the growth of resident memory
// at its peak over the capture running before the recording was armed (the idle program), and over
// the process before the capture; the process's peak resident memory. Takes N × the frame pause.
void BM_Hdf5RecordingFromBoard(benchmark::State& state) {
    const QTemporaryDir dir;
    const int count = static_cast<int>(state.range(0));
    auto backend = sim::installSimulatedBackend();
    backend->board()->setUnlimitedPace(true);
    FT_HANDLE handle = nullptr;
    FT_OpenEx(sim::defaultSerial, FT_OPEN_BY_SERIAL_NUMBER, &handle);
    double overCapture = 0, overProcess = 0;
    for (auto _ : state) {
        const double beforeCapture = residentBytes();
        Quorin_VideoThread thread;
        thread.startAcquisition({.handle = handle, .conversion = {}, .framePeriod = {}, .board = {}});
        while (thread.framesReceived() < 30) // the capture settles: buffers made, pages touched
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const double idle = residentBytes();
        ResidentPeak peak;
        RecordingPlan plan;
        plan.directory = dir.path().toUtf8();
        plan.name = QStringLiteral("bench");
        plan.frames = count;
        plan.csv = false;
        plan.hdf5 = std::make_unique<Hdf5RecordingWriter>(hdf5RecordingPath(plan.directory, plan.name, count),
                                                          benchMetadata());
        thread.recorder().arm(std::move(plan));
        while (thread.recorder().progress() != exportFinishedProgress)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const double highest = peak.stop();
        thread.stopAndWait(std::chrono::seconds(5));
        overCapture = highest - idle;
        overProcess = highest - beforeCapture;
        if (thread.recorder().lastExport().failed)
            state.SkipWithError("the recording failed");
    }
    FT_Close(handle);
    driver::installBackend(nullptr);
    state.counters["rss_growth_over_capture_mib"] = overCapture / (1 << 20);
    state.counters["rss_growth_over_process_mib"] = overProcess / (1 << 20);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One frame's currents, as the writer converts every frame: the vector path beside the plain loop
// through currentValue, after checking they give the same bits.
void BM_FrameCurrents(benchmark::State& state) {
    std::mt19937 random(3);
    const CapturedFramePtr frame = spreadFrame(0, random);
    std::vector<float> fast(frame::pixelCount), reference(frame::pixelCount);
    frameCurrents(*frame, fast);
    frameCurrentsReference(*frame, reference);
    if (std::memcmp(fast.data(), reference.data(), fast.size() * sizeof(float)) != 0)
        return state.SkipWithError("fast currents differ from the reference");
    bench::pairedRun(
        state, [&] { frameCurrentsReference(*frame, reference); }, [&] { frameCurrents(*frame, fast); });
    benchmark::DoNotOptimize(fast.data());
    benchmark::DoNotOptimize(reference.data());
}

} // namespace

BENCHMARK(BM_FrameCurrents)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Hdf5Record)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hdf5RecordMemory)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hdf5RecordingFromBoard)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
