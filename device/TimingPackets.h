// The developer packets: ADC (A0), GOA timing (A2) and SCAN timing (A3), the frame-rate derivation
// of every timing value, and the current-range presets that feed them.
#pragma once

#include "device/CommandFrames.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorin {

// Integration times travel in ticks of 25 ns, in 24 bits.
inline constexpr int ticksPerMicrosecond = 40;
inline constexpr std::int64_t maxTicks = 0xFFFFFF;

// Ticks as three bytes, most significant first; nothing when they leave the packet's 24 bits.
std::optional<std::array<std::uint8_t, 3>> splitTicks(std::int64_t ticks);

// One to four hexadecimal digits (either case), left-padded with "0", as two bytes, most significant
// first; nothing for longer texts or any other character.
std::optional<std::array<std::uint8_t, 2>> splitHexWord(std::string_view text);

// The 15-byte ADC packet.
Bytes adcPacket(const std::array<std::uint8_t, 3>& int0, const std::array<std::uint8_t, 3>& int1,
                const std::array<std::uint8_t, 2>& cfgReg);

// The developer window's timing fields are line edits named "lineEdit_" + number.
inline constexpr std::array<int, 16> goaFields = {9,  10, 11, 12, 13, 14, 15, 16,
                                                  17, 18, 19, 20, 21, 94, 95, 96};
inline constexpr int goaTotalPeriodIndex = 12; // "total_period"; the SCAN set's is its last value
inline constexpr int scanFirstField = 51;
inline constexpr int scanValueCount = 43;

struct TimingField {
    int field; // the number in the field's object name
    std::int32_t value;
    bool operator==(const TimingField&) const = default;
};

// Every GOA and SCAN timing value derived from a frame rate (frames per second, non-zero), in the
// order the fields are written: the sixteen GOA fields, then the forty-three SCAN fields. Nothing when
// a derived value leaves the 32-bit range.
std::optional<std::vector<TimingField>> deriveTimings(double framesPerSecond);

// The 135-byte GOA packet: the sixteen values in field order; words 13 to 28 stay zero.
Bytes goaPacket(const std::array<std::int32_t, 16>& values);

// The 179-byte SCAN packet: value k comes from field scanFirstField + k.
Bytes scanPacket(const std::array<std::int32_t, scanValueCount>& values);

// The ADC packet of integration times in µs and a CFG_REG text; nothing when a time leaves the
// packet's 24 bits of ticks or the text is no hexadecimal word.
std::optional<Bytes> adcPacketFor(std::int64_t int0Microseconds, std::int64_t int1Microseconds,
                                  std::string_view cfgReg);

// The SCAN and GOA packets of a frame rate: what the developer window sends after deriving its timing
// fields from it. Nothing when deriveTimings gives nothing.
struct TimingPacketPair {
    Bytes scan;
    Bytes goa;
};
std::optional<TimingPacketPair> timingPackets(double framesPerSecond);

// The texts a current range (1 to 4) writes into the ADC and frame-rate fields.
struct RangePreset {
    std::string_view int0, int1, cfgReg, frame;
};
std::optional<RangePreset> rangePresetTexts(int range);

} // namespace quorin
