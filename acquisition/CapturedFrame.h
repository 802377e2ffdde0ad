// One complete frame as the acquisition thread hands it to the windows and writers: made once, never
// changed, shared without copying.
#pragma once

#include "acquisition/Conversion.h"
#include "acquisition/FrameFormat.h"
#include "acquisition/Orientation.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quorin {

struct CapturedFrame {
    std::vector<std::uint32_t> samples;         // frame::pixelCount decoded samples, the board's pixel order
    std::uint64_t capture = 0;                  // number of its capture (run of the loop), from 1
    std::uint64_t sequence = 0;                 // number of the frame within its capture, from 0
    std::chrono::steady_clock::time_point time; // when its last block arrived
    Conversion conversion;                      // the range's factor and INT0 the board took it with
    Orientation orientation;                    // the orientation its picture was shown in
};

using CapturedFramePtr = std::shared_ptr<const CapturedFrame>;

// The frame's bytes as the board sent them, decoded once into a new shared frame that carries
// everything else from `about` (whose samples are not used).
CapturedFramePtr captureFrame(std::span<const std::uint8_t, frame::frameBytes> bytes, CapturedFrame about);

} // namespace quorin
