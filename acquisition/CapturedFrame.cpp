/*
 * Builds a shared frame. On a little-endian host the board's bytes are copied straight into the
 * samples; otherwise frame::decodeSample decodes each sample.
 */
#include "acquisition/CapturedFrame.h"

#include <bit>
#include <cstring>
#include <utility>

namespace quorin {

CapturedFramePtr captureFrame(std::span<const std::uint8_t, frame::frameBytes> bytes, CapturedFrame about) {
    auto captured = std::make_shared<CapturedFrame>(std::move(about));
    captured->samples.resize(frame::pixelCount);
    // if constexpr picks the branch at compile time, so only one of the two paths is built.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(captured->samples.data(), bytes.data(), frame::frameBytes); // the board's own order
    } else {
        for (std::size_t p = 0; p < frame::pixelCount; ++p)
            captured->samples[p] = frame::decodeSample(bytes.data() + p * frame::sampleBytes);
    }
    return captured;
}

} // namespace quorin
