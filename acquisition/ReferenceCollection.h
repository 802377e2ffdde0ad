// The Full-ON and Full-OFF reference collections: 15 frames per collection, reduced to one trimmed
// mean per pixel.
#pragma once

#include "acquisition/Conversion.h"
#include "acquisition/FrameFormat.h"
#include "acquisition/GreyMapping.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quorin {

enum class Reference { FullOn, FullOff };

inline constexpr int referenceFrames = 15;

// The samples of a collection, slot-major: sample of pixel p in frame slot s at s × 65,536 + p.
using SampleStore = std::span<const std::uint32_t, referenceFrames * frame::pixelCount>;

// The smallest and the largest sample dropped, the 13 others summed in unsigned 32-bit arithmetic
// and divided by 13, truncating.
void trimmedMeans(SampleStore store, std::span<std::uint32_t, frame::pixelCount> means);

// The same by sorting each pixel's 15 samples: the reference the fast path must match.
void trimmedMeansReference(SampleStore store, std::span<std::uint32_t, frame::pixelCount> means);

// Each pixel's temporal noise: the standard deviation (n − 1) of its 15 samples as currents in nA,
// converted as currentValue converts them.
void temporalNoise(SampleStore store, int rangeFactor, int int0Time,
                   std::span<float, frame::pixelCount> noise);

// levelFromMean of every mean.
void levelsFromMeans(std::span<const std::uint32_t> means, double factor, std::span<std::uint32_t> levels);

class ReferenceCollector {
public:
    // Stores the frame's samples, taken with `conversion`, in the next slot. Returns true on the 15th frame,
    // when means() holds the trimmed means and the next frame starts a new collection. A frame of the other
    // kind than the samples already stored, or taken at another range or integration time, starts the
    // collection afresh, so a reference never mixes frames of different settings.
    bool add(Reference kind, FrameSamples frame, Conversion conversion);

    int slot() const { return slot_; } // the slot the next frame fills, 0 … 14
    void restart() { slot_ = 0; }      // the next frame starts a collection; the store is kept
    const std::vector<std::uint32_t>& means() const { return means_; }
    // The conversion of the frames of the collection.
    Conversion conversion() const { return conversion_; }
    // The 15 frames of the last finished collection (until the next frame is added).
    SampleStore samples() const { return SampleStore(store_.data(), store_.size()); }

private:
    std::vector<std::uint32_t> store_; // allocated by the first collection, then kept
    std::vector<std::uint32_t> means_;
    int slot_ = 0;
    Reference kind_ = Reference::FullOn;
    Conversion conversion_;
};

} // namespace quorin
