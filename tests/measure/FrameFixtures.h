// Frames made for the measurement tests: every pixel from a function of its row and column.
#pragma once

#include "acquisition/CapturedFrame.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace quorin::measure::fixtures {

template <typename CodeOf>
std::shared_ptr<CapturedFrame> frameOf(CodeOf codeOf, int rangeFactor = 25, int int0Time = 180) {
    auto frame = std::make_shared<CapturedFrame>();
    frame->samples.resize(frame::pixelCount);
    for (int row = 0; row < frame::side; ++row)
        for (int column = 0; column < frame::side; ++column)
            frame->samples[static_cast<std::size_t>(row * frame::side + column)] =
                static_cast<std::uint32_t>(codeOf(row, column));
    frame->conversion.rangeFactor = rangeFactor;
    frame->conversion.int0Time = int0Time;
    return frame;
}

inline std::shared_ptr<CapturedFrame> uniformFrame(std::uint32_t code) {
    return frameOf([code](int, int) { return code; });
}

} // namespace quorin::measure::fixtures
