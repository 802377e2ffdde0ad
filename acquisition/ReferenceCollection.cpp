/*
 * Reduces reference collections of 15 frames to per-pixel trimmed means and temporal noise.
 * ReferenceCollector::add fills a slot-major store one frame per call and, on the fifteenth, runs
 * trimmedMeans. trimmedMeans uses an AVX2 build of the same one-pass loop when the CPU has it.
 * trimmedMeansReference gives the sorting result the fast path must equal, and temporalNoise works
 * on the same stored samples.
 */
#include "acquisition/ReferenceCollection.h"

#include "acquisition/CalibrationFiles.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorin {

namespace {

// One pass over the 15 slots: sum − smallest − largest equals the sum of the 13 middle samples
// modulo 2^32, so the result matches the sorting reference exactly. Plain loops over runs of
// pixels, which the compiler vectorises.
inline void trimmedMeansOnePass(SampleStore store, std::span<std::uint32_t, frame::pixelCount> means) {
    // Pixels are handled 64 at a time so each pixel's accumulators sit in small arrays; 65,536
    // pixels divide into 1,024 such runs.
    constexpr std::size_t run = 64;
    for (std::size_t first = 0; first < frame::pixelCount; first += run) {
        std::uint32_t sum[run], least[run], most[run];
        const std::uint32_t* slot0 = store.data() + first;
        for (std::size_t i = 0; i < run; ++i)
            sum[i] = least[i] = most[i] = slot0[i];
        for (int s = 1; s < referenceFrames; ++s) {
            const std::uint32_t* slot = slot0 + s * frame::pixelCount;
            for (std::size_t i = 0; i < run; ++i) {
                sum[i] += slot[i];
                least[i] = std::min(least[i], slot[i]);
                most[i] = std::max(most[i], slot[i]);
            }
        }
        for (std::size_t i = 0; i < run; ++i)
            means[first + i] = (sum[i] - least[i] - most[i]) / 13u;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Chosen at run time (not with an ifunc, which sanitizer builds cannot resolve at load time).
__attribute__((target("avx2"))) void trimmedMeansAvx2(SampleStore store,
                                                      std::span<std::uint32_t, frame::pixelCount> means) {
    trimmedMeansOnePass(store, means);
}
#endif

} // namespace

void trimmedMeans(SampleStore store, std::span<std::uint32_t, frame::pixelCount> means) {
#if defined(__x86_64__) || defined(__i386__)
    // The CPU check runs once, on the first call, and is then cached in the function-local static.
    static const bool haveAvx2 = __builtin_cpu_supports("avx2");
    if (haveAvx2)
        return trimmedMeansAvx2(store, means);
#endif
    trimmedMeansOnePass(store, means);
}

void trimmedMeansReference(SampleStore store, std::span<std::uint32_t, frame::pixelCount> means) {
    std::array<std::uint32_t, referenceFrames> samples;
    for (std::size_t p = 0; p < frame::pixelCount; ++p) {
        for (int s = 0; s < referenceFrames; ++s)
            samples[s] = store[s * frame::pixelCount + p];
        // After sorting, the smallest sits at index 0 and the largest at 14, so summing indices 1
        // to 13 drops exactly one of each, even when values repeat.
        std::sort(samples.begin(), samples.end());
        std::uint32_t sum = 0;
        for (int s = 1; s < referenceFrames - 1; ++s)
            sum += samples[s];
        means[p] = sum / 13u;
    }
}

void temporalNoise(SampleStore store, int rangeFactor, int int0Time,
                   std::span<float, frame::pixelCount> noise) {
    // currentValue is (max(v, 4096) − 4096) times one factor, so the deviation of the codes so clipped,
    // times that factor, is the deviation of the currents.
    const double nanoAmperesPerCode = currentValue(frame::zeroSignal + 1, rangeFactor, int0Time);
    constexpr std::size_t run = 64;
    for (std::size_t first = 0; first < frame::pixelCount; first += run) {
        // Two passes: the first finds each pixel's mean clipped code, and the second sums squared
        // deviations from that mean.
        double sum[run] = {}, squares[run] = {};
        for (int s = 0; s < referenceFrames; ++s) {
            const std::uint32_t* slot = store.data() + s * frame::pixelCount + first;
            for (std::size_t i = 0; i < run; ++i)
                sum[i] += slot[i] > frame::zeroSignal ? slot[i] - frame::zeroSignal : 0u;
        }
        for (std::size_t i = 0; i < run; ++i)
            sum[i] /= referenceFrames;
        for (int s = 0; s < referenceFrames; ++s) {
            const std::uint32_t* slot = store.data() + s * frame::pixelCount + first;
            for (std::size_t i = 0; i < run; ++i) {
                // Codes at or below zero signal count as 0; the unsigned difference becomes a
                // double when the mean is subtracted, so d may be negative.
                const double d = (slot[i] > frame::zeroSignal ? slot[i] - frame::zeroSignal : 0u) - sum[i];
                squares[i] += d * d;
            }
        }
        for (std::size_t i = 0; i < run; ++i)
            noise[first + i] =
                static_cast<float>(std::sqrt(squares[i] / (referenceFrames - 1)) * nanoAmperesPerCode);
    }
}

void levelsFromMeans(std::span<const std::uint32_t> means, double factor, std::span<std::uint32_t> levels) {
    std::transform(means.begin(), means.end(), levels.begin(),
                   [factor](std::uint32_t mean) { return levelFromMean(mean, factor); });
}

bool ReferenceCollector::add(Reference kind, FrameSamples frame, Conversion conversion) {
    // The store and the means are allocated on the first frame and reused by every later
    // collection.
    if (store_.empty()) {
        store_.resize(referenceFrames * frame::pixelCount);
        means_.resize(frame::pixelCount);
    }
    // A change of kind or conversion part-way through drops the frames stored so far by restarting
    // at slot 0; at slot 0 there is nothing to drop.
    if (slot_ != 0 && (kind != kind_ || conversion != conversion_))
        slot_ = 0;
    kind_ = kind;
    conversion_ = conversion;
    std::copy(frame.begin(), frame.end(),
              store_.begin() + slot_ * static_cast<std::ptrdiff_t>(frame::pixelCount));
    // slot_ returns to 0 before the means are computed, so the next add starts a new collection
    // while samples() still holds these 15 frames.
    if (++slot_ < referenceFrames)
        return false;
    slot_ = 0;
    trimmedMeans(SampleStore(store_.data(), store_.size()),
                 std::span<std::uint32_t, frame::pixelCount>(means_.data(), frame::pixelCount));
    return true;
}

} // namespace quorin
