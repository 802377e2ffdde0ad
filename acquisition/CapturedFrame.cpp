#include "acquisition/CapturedFrame.h"

#include <bit>
#include <cstring>

namespace quorin {

CapturedFramePtr captureFrame(std::span<const std::uint8_t, frame::frameBytes> bytes, std::uint64_t sequence,
                              std::chrono::steady_clock::time_point time, int rangeFactor, int int0Time) {
    auto captured = std::make_shared<CapturedFrame>();
    captured->samples.resize(frame::pixelCount);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(captured->samples.data(), bytes.data(), frame::frameBytes); // the board's own order
    } else {
        for (std::size_t p = 0; p < frame::pixelCount; ++p)
            captured->samples[p] = frame::decodeSample(bytes.data() + p * frame::sampleBytes);
    }
    captured->sequence = sequence;
    captured->time = time;
    captured->rangeFactor = rangeFactor;
    captured->int0Time = int0Time;
    return captured;
}

} // namespace quorin
