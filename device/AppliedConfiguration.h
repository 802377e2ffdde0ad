// What the board was last given: the last configuration packet of each kind that reached it and was
// applied (ADC, voltages, GOA, SCAN, mode select), in the order they were applied, and what they say.
// A board that comes back after a loss is given them again in that order; recordings and references
// describe the board by them; a read-back is checked against them.
#pragma once

#include "device/CommandFrames.h"
#include "device/ParameterBlock.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorin {

// The sixteen voltage channels in packet slot order, named as the read-back names them.
inline constexpr std::array<const char*, 16> dacChannels = {
    "GOA_DC2", "GOA_DC1",   "VGL",       "TFT_Vbias", "TFT_VCOM", "GOA_DCH", "GOA_DC3", "MUX_H",
    "MUX_L",   "Pixel_DC1", "Pixel_DC2", "Pixel_DC3", "Vclk_H",   "Vscan_L", "Vscan_H", "BK1",
};

class AppliedConfiguration {
public:
    // A packet the board took (a configuration packet or the mode select, as sent): it replaces the
    // earlier one of its kind and moves to the end of the order. Anything else is ignored.
    void note(std::span<const std::uint8_t> packet);
    void clear() { packets_.clear(); }
    bool empty() const { return packets_.empty(); }

    // Oldest first, one of each kind at most.
    const std::vector<Bytes>& packets() const { return packets_; }

    // What the packets say; nothing before the board was given that kind.
    std::optional<std::array<int, 16>> dacCodes() const; // slot order
    std::optional<BoardMode> mode() const;
    struct Adc {
        std::uint32_t int0Ticks = 0; // 25 ns ticks, as the packet carries them
        std::uint32_t int1Ticks = 0;
        std::uint16_t cfgReg = 0;
    };
    std::optional<Adc> adc() const;
    std::optional<std::vector<std::int32_t>> goaWords() const;  // the 32 words of the GOA packet
    std::optional<std::vector<std::int32_t>> scanWords() const; // the 43 values of the SCAN packet
    // Frames per second of the mode the board runs in (SCAN until told otherwise), from that mode's
    // total period in 0.1 µs ticks; nothing before its timing was given or for a period of 0 or less.
    std::optional<double> framesPerSecond() const;

    // Each value the board's parameter block reports otherwise than applied, one line each, e.g.
    // "VGL: -15.00 V applied, -10.00 V read back". Empty when the board holds what it was given.
    std::vector<std::string> differencesFrom(const ParameterBlock& block) const;

private:
    const Bytes* packetOf(std::uint8_t type) const;

    std::vector<Bytes> packets_;
};

} // namespace quorin
