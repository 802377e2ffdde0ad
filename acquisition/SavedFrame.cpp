#include "acquisition/SavedFrame.h"

#include <algorithm>

namespace quorin {

// The bytes are kept little-endian, as the board sends them, whatever the host's order.
SavedFrame::SavedFrame(std::span<const std::uint32_t, frame::pixelCount> samples, Conversion conversion)
    : conversion_(conversion) {
    std::uint32_t high = 0;
    for (const std::uint32_t sample : samples)
        high |= sample;
    width_ = high >> 24 == 0 ? 3 : frame::sampleBytes;
    bytes_.resize(frame::pixelCount * width_);
    std::uint8_t* out = bytes_.data();
    for (const std::uint32_t sample : samples) {
        out[0] = static_cast<std::uint8_t>(sample);
        out[1] = static_cast<std::uint8_t>(sample >> 8);
        out[2] = static_cast<std::uint8_t>(sample >> 16);
        if (width_ == 4)
            out[3] = static_cast<std::uint8_t>(sample >> 24);
        out += width_;
    }
}

void SavedFrame::decode(std::size_t first, std::span<std::uint32_t> samples) const {
    const std::size_t end = first + samples.size();
    std::size_t p = first;
    if (width_ == 3) {
        // Each sample read as four bytes (one load) and the next sample's byte masked off; the frame's
        // last sample alone, its fourth byte lies beyond the frame.
        for (const std::size_t fourByteEnd = std::min(end, frame::pixelCount - 1); p < fourByteEnd; ++p)
            samples[p - first] = frame::decodeSample(bytes_.data() + 3 * p) & 0xFFFFFF;
    }
    for (; p < end; ++p)
        samples[p - first] = sample(p);
}

} // namespace quorin
