// What a board holds, as far as the station knows it: the parameter block the board reported when it
// was opened (or last read back), overlaid with every configuration packet it has taken since. The
// currents' conversion, the range and chip type a file names, the DAC voltages, the frame period:
// each is derived from here, so no copy of them can disagree with another.
#pragma once

#include "acquisition/Conversion.h"
#include "device/AppliedConfiguration.h"
#include "device/ParameterBlock.h"
#include "session/Preset.h"
#include "session/SettingPanels.h"

#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

namespace quorin {

// The full-scale factor of the board's ADC configuration register, as the current ranges set it
// (0x1bf: 25, 0x180: 4); nothing for a register no range uses.
std::optional<int> rangeFactorOfCfgReg(std::uint16_t cfgReg);

class BoardState {
public:
    // The board reported this block: it is what the board holds now.
    void learn(const ParameterBlock& block);
    // The board took this packet (a configuration packet or the mode select, as sent).
    void note(std::span<const std::uint8_t> packet);
    // Another board: nothing known of it.
    void forget();

    // Every packet this board was given, in the order applied, one of each kind: what it is given
    // again when it comes back after a loss.
    const AppliedConfiguration& given() const { return given_; }
    bool learned() const { return learned_.has_value(); }

    std::optional<std::array<int, 16>> dacCodes() const; // slot order
    std::optional<BoardMode> mode() const;
    std::optional<AppliedConfiguration::Adc> adc() const;
    // Frames per second of the mode the board runs in.
    std::optional<double> framesPerSecond() const;
    // The longer of the two modes' frame periods known; zero when none is.
    std::chrono::microseconds longestFramePeriod() const;

    // What the board's codes are converted with: its integration time INT0 and the factor of its ADC
    // configuration; the station's assumption (180 µs, 25) for what it does not know.
    Conversion conversion() const;
    // The board's integration time is known (reported or given), not assumed.
    bool integrationTimeKnown() const;
    // The current range (1 = 150 nA … 4 = 1 nA) whose integration time and ADC configuration the board
    // holds; nothing for another setting.
    std::optional<int> currentRange() const;
    QString currentRangeName() const; // "150nA" …; empty for none
    // The chip type of the mode the board runs in (Type A in SCAN, Type B in GOA), and its name;
    // nothing (empty) when the mode is not known.
    std::optional<ChipType> chipType() const;
    QString chipTypeName() const;

private:
    std::optional<std::vector<std::int32_t>> timingWords(BoardMode mode) const;

    std::optional<ParameterBlock> learned_;
    AppliedConfiguration sinceLearned_; // the packets taken after the block was read
    AppliedConfiguration given_;
    int lastRangeFactor_ = Conversion{}.rangeFactor; // of the last known ADC configuration
};

// What the board holds as a preset: its sixteen voltages, the chip type of its mode and its current
// range; an ADC setting no range makes, and a frame rate other than its range's (to a thousandth), as
// the developer setting. Nothing while its voltages or mode are not known.
std::optional<BoardPreset> presetOf(const BoardState& state);

} // namespace quorin
