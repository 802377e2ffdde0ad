/*
 * Builds the benchmarks' fixed test data and reads the process CPU time used by the capture runs.
 */
#include "bench/BenchSupport.h"

#include <ctime>
#include <random>

namespace quorin::bench {

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}
namespace {

LevelMaps spreadMaps() {
    // Fixed seeds, here and in the scene, make every run use the same maps and the same frame.
    std::mt19937 random(11);
    std::vector<std::uint32_t> lower(frame::pixelCount), upper(frame::pixelCount);
    for (std::size_t p = 0; p < frame::pixelCount; ++p) {
        // Offsets fall in 4096..6095 and gains in 500000..899999, so each pixel's lit level lies
        // well above its dark one.
        const std::uint32_t offset = 4096 + random() % 2000; // dark level of the pixel
        const std::uint32_t gain = 500000 + random() % 400000;
        lower[p] = levelFromMean(offset, fullOffLevelFactor);
        upper[p] = levelFromMean(offset + gain, fullOnLevelFactor);
    }
    return LevelMaps(std::move(lower), std::move(upper));
}

} // namespace

CalibratedScene::CalibratedScene()
    : bytes(frame::frameBytes), decoded(frame::pixelCount), maps(spreadMaps()) {
    std::mt19937 random(5);
    for (std::size_t p = 0; p < frame::pixelCount; ++p) {
        const std::uint32_t sample = 3000 + random() % 1000000;
        decoded[p] = sample;
        // Little-endian, four bytes per pixel: sample 0x12345 becomes the bytes 45 23 01 00.
        for (int i = 0; i < 4; ++i)
            bytes[p * 4 + i] = static_cast<std::uint8_t>(sample >> (8 * i));
    }
}

} // namespace quorin::bench
