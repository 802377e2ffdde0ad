// The currents the recording files store: the fast conversion gives the bits of its reference for
// every 20-bit code and for the samples no board should send.
#include "acquisition/FrameCurrents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace quorin {
namespace {

struct Range {
    int rangeFactor;
    int int0Time;
};

class FrameCurrentsTest : public ::testing::TestWithParam<Range> {};

TEST_P(FrameCurrentsTest, FastConversionGivesTheReferenceBitsForEveryCode) {
    std::vector<std::uint32_t> codes;
    for (std::uint32_t v = 0; v < (1u << 20); ++v)
        codes.push_back(v);
    for (std::uint32_t v : {0x7FFFFFFFu, 0x80000000u, 0x80000FFFu, 0x80001000u, 0xFFFFFFFFu, 0x100000u})
        codes.push_back(v);
    codes.resize((codes.size() + frame::pixelCount - 1) / frame::pixelCount * frame::pixelCount, 4096);

    CapturedFrame frame;
    frame.conversion.rangeFactor = GetParam().rangeFactor;
    frame.conversion.int0Time = GetParam().int0Time;
    std::vector<float> fast(frame::pixelCount), reference(frame::pixelCount);
    for (std::size_t from = 0; from < codes.size(); from += frame::pixelCount) {
        frame.samples.assign(codes.begin() + from, codes.begin() + from + frame::pixelCount);
        frameCurrents(frame, fast);
        frameCurrentsReference(frame, reference);
        ASSERT_EQ(std::memcmp(fast.data(), reference.data(), fast.size() * sizeof(float)), 0)
            << "codes from " << codes[from];
    }
}

// The four current ranges, and factors no range uses.
INSTANTIATE_TEST_SUITE_P(Ranges, FrameCurrentsTest,
                         ::testing::Values(Range{25, 166}, Range{25, 250}, Range{4, 400}, Range{4, 4000},
                                           Range{7, 3}, Range{-3, 180}, Range{25, 0}));

} // namespace
} // namespace quorin
