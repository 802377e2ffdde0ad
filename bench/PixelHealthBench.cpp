// The pixel health of one pair of references (the simulated board's panel with its typical defects,
// 15 noisy frames of each reference reduced as the collections reduce them): the evaluation beside its
// sorting reference, checked equal first.
#include "acquisition/ReferenceCollection.h"
#include "bench/BenchSupport.h"
#include "measure/PixelHealth.h"
#include "sim/FrameSynthesiser.h"

using namespace quorin;
using namespace quorin::measure;

namespace {

// Per-pixel trimmed means and temporal-noise maps of the dark and full-light references; view()
// hands all four to either evaluator as one HealthReferences.
struct References {
    std::vector<std::uint32_t> onMean, offMean;
    std::vector<float> onNoise, offNoise;
    HealthReferences view() const { return {onMean, offMean, offNoise, onNoise}; }
};

References simulatedReferences() {
    const sim::FrameSynthesiser panel(sim::defaultSerial);
    const sim::BoardConfiguration board = sim::BoardConfiguration::fresh();
    // A fixed seed that every synthesise call advances through the pointer, so each run sees the
    // same frames and the dark and light collections draw from one continuing sequence.
    std::uint32_t noise = 0x2545F491;
    References r;
    const auto collect = [&](sim::LightSource light, std::vector<std::uint32_t>& means,
                             std::vector<float>& noiseMap) {
        std::vector<std::uint32_t> store, frame;
        for (int s = 0; s < referenceFrames; ++s) {
            panel.synthesise(light, board, &noise, frame);
            // Frames are appended back to back, so the store holds referenceFrames full frames for
            // SampleStore to reduce per pixel.
            store.insert(store.end(), frame.begin(), frame.end());
        }
        means.resize(frame::pixelCount);
        noiseMap.resize(frame::pixelCount);
        const SampleStore samples(store.data(), store.size());
        trimmedMeans(samples, std::span<std::uint32_t, frame::pixelCount>(means.data(), frame::pixelCount));
        temporalNoise(samples, 25, 166,
                      std::span<float, frame::pixelCount>(noiseMap.data(), frame::pixelCount));
    };
    // Dark is collected before full light; swapping the calls would change which noise each
    // reference gets from the shared seed.
    collect(sim::LightSource::Dark, r.offMean, r.offNoise);
    collect(sim::LightSource::FullLight, r.onMean, r.onNoise);
    return r;
}

void BM_PixelHealth(benchmark::State& state) {
    const References references = simulatedReferences();
    PixelHealth expected = evaluatePixelHealthReference(references.view());
    // The two evaluations are compared before any timing, so a fast result that differs from the
    // reference is never timed.
    if (!(evaluatePixelHealth(references.view()) == expected))
        return state.SkipWithError("the fast evaluation differs from the reference");
    state.counters["defective"] = expected.defective();
    // The first callable reruns the reference into expected. The second runs the fast evaluation,
    // and DoNotOptimize keeps its result from being discarded.
    bench::pairedRun(
        state, [&] { expected = evaluatePixelHealthReference(references.view()); },
        [&] {
            PixelHealth health = evaluatePixelHealth(references.view());
            benchmark::DoNotOptimize(health);
        });
}

} // namespace

// With UseManualTime the reported time is whatever the run sets through the state, not the loop's
// wall clock; it is shown in milliseconds.
BENCHMARK(BM_PixelHealth)->UseManualTime()->Unit(benchmark::kMillisecond);
