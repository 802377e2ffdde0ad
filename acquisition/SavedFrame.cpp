#include "acquisition/SavedFrame.h"

#include <algorithm>

namespace quorin {

SavedFrame::SavedFrame(std::span<const std::uint8_t, frame::frameBytes> raw, Conversion conversion)
    : conversion_(conversion) {
    bool narrow = true;
    for (std::size_t p = 0; p < frame::pixelCount; ++p)
        narrow &= raw[p * frame::sampleBytes + 3] == 0;
    width_ = narrow ? 3 : frame::sampleBytes;
    if (!narrow) {
        bytes_.assign(raw.begin(), raw.end());
        return;
    }
    bytes_.resize(frame::pixelCount * 3);
    for (std::size_t p = 0; p < frame::pixelCount; ++p)
        std::copy_n(raw.data() + p * frame::sampleBytes, 3, bytes_.data() + p * 3);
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
