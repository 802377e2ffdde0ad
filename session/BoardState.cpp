/*
 * Derives every board value from two sources: a learned parameter block, and the packets noted
 * since it was read, with the packets taking precedence. learn replaces the block and empties the
 * overlay; note adds to both the overlay and the full given history. Each query tries the overlay
 * first, then the block. The last known range factor is kept separately, so a conversion keeps its
 * factor when a later ADC register matches no range.
 */
#include "session/BoardState.h"

#include "device/TimingPackets.h"
#include "session/Preset.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <string>

namespace quorin {
namespace {

// Where the parameter block keeps what the board holds.
constexpr std::size_t modeAt = 0;
constexpr std::size_t int0At = 6;
constexpr std::size_t int1At = 9;
constexpr std::size_t cfgRegAt = 12;
constexpr std::size_t timingAt = 49;
constexpr std::size_t goaWordCount = 32;

BoardMode modeOf(const ParameterBlock& block) {
    // Any mode byte other than the GOA value reads as SCAN.
    return block[modeAt] == static_cast<std::uint8_t>(BoardMode::Goa) ? BoardMode::Goa : BoardMode::Scan;
}

std::int32_t totalPeriodOf(BoardMode mode, const std::vector<std::int32_t>& words) {
    // GOA keeps its total at a fixed index; SCAN keeps it in its last word.
    return mode == BoardMode::Goa ? words[goaTotalPeriodIndex] : words.back();
}

std::optional<std::uint16_t> cfgRegOfRange(int range) {
    const auto preset = rangePresetTexts(range);
    const auto word = splitHexWord(preset->cfgReg);
    // The first split byte is the high byte: bytes 0x01 and 0xBF give 0x01BF.
    return static_cast<std::uint16_t>((*word)[0] << 8 | (*word)[1]);
}

int int0OfRange(int range) {
    return std::stoi(std::string(rangePresetTexts(range)->int0));
}

} // namespace

std::optional<int> rangeFactorOfCfgReg(std::uint16_t cfgReg) {
    // Ranges are tried in order and the first match wins, so two ranges that share a register give
    // the lower-numbered range's factor.
    for (int range = 1; range <= static_cast<int>(currentRangeNames.size()); ++range)
        if (cfgRegOfRange(range) == cfgReg)
            return rangeFactorFor(range);
    return std::nullopt;
}

void BoardState::learn(const ParameterBlock& block) {
    learned_ = block;
    // Packets noted before the block are now part of it, so the overlay is emptied; given_ is kept
    // for a restore.
    sinceLearned_.clear();
    // A register that no range uses keeps the previous factor.
    if (const auto held = adc())
        lastRangeFactor_ = rangeFactorOfCfgReg(held->cfgReg).value_or(lastRangeFactor_);
}

void BoardState::note(std::span<const std::uint8_t> packet) {
    sinceLearned_.note(packet);
    given_.note(packet);
    if (const auto held = adc())
        lastRangeFactor_ = rangeFactorOfCfgReg(held->cfgReg).value_or(lastRangeFactor_);
}

void BoardState::forget() {
    *this = BoardState();
}

std::optional<std::array<int, 16>> BoardState::dacCodes() const {
    if (auto codes = sinceLearned_.dacCodes())
        return codes;
    if (learned_)
        return dacCodesOf(*learned_);
    return std::nullopt;
}

std::optional<BoardMode> BoardState::mode() const {
    if (auto mode = sinceLearned_.mode())
        return mode;
    if (learned_)
        return modeOf(*learned_);
    return std::nullopt;
}

std::optional<AppliedConfiguration::Adc> BoardState::adc() const {
    if (auto adc = sinceLearned_.adc())
        return adc;
    if (!learned_)
        return std::nullopt;
    // INT0 and INT1 are 3-byte big-endian fields; the configuration register is a 2-byte one.
    return AppliedConfiguration::Adc{bigEndianAt(*learned_, int0At, 3), bigEndianAt(*learned_, int1At, 3),
                                     static_cast<std::uint16_t>(bigEndianAt(*learned_, cfgRegAt, 2))};
}

// Given since the block was read, or else in the block: the block holds the timing of its own mode.
std::optional<std::vector<std::int32_t>> BoardState::timingWords(BoardMode mode) const {
    if (auto words = mode == BoardMode::Goa ? sinceLearned_.goaWords() : sinceLearned_.scanWords())
        return words;
    // The block carries only its own mode's timing, so the other mode stays unknown until a packet
    // of that mode is noted.
    if (!learned_ || modeOf(*learned_) != mode)
        return std::nullopt;
    std::vector<std::int32_t> words(mode == BoardMode::Goa ? goaWordCount : scanValueCount);
    for (std::size_t w = 0; w < words.size(); ++w)
        words[w] = static_cast<std::int32_t>(bigEndianAt(*learned_, timingAt + 4 * w, 4));
    return words;
}

std::optional<double> BoardState::framesPerSecond() const {
    // When the mode is not known, SCAN is assumed.
    const BoardMode running = mode().value_or(BoardMode::Scan);
    const auto words = timingWords(running);
    if (!words)
        return std::nullopt;
    const std::int32_t period = totalPeriodOf(running, *words);
    if (period <= 0)
        return std::nullopt;
    // Periods are in 0.1 µs ticks, 10 000 000 per second: 50 000 ticks give 200 frames per second.
    return 10'000'000.0 / period;
}

std::chrono::microseconds BoardState::longestFramePeriod() const {
    std::int64_t longestTicks = 0; // of 0.1 µs
    for (BoardMode mode : {BoardMode::Goa, BoardMode::Scan})
        if (const auto words = timingWords(mode))
            longestTicks = std::max<std::int64_t>(longestTicks, totalPeriodOf(mode, *words));
    // A mode with no known words counts as 0; for example, GOA at 40 000 and SCAN at 25 000 ticks
    // give 4000 µs.
    return std::chrono::microseconds(longestTicks / 10);
}

// An integration time under a microsecond converts nothing: the assumption stands in for it.
bool BoardState::integrationTimeKnown() const {
    const auto held = adc();
    return held && held->int0Ticks >= static_cast<std::uint32_t>(ticksPerMicrosecond);
}

Conversion BoardState::conversion() const {
    Conversion conversion;
    conversion.rangeFactor = lastRangeFactor_;
    if (integrationTimeKnown())
        conversion.int0Time = static_cast<int>(adc()->int0Ticks / ticksPerMicrosecond);
    return conversion;
}

std::optional<int> BoardState::currentRange() const {
    const auto held = adc();
    if (!held)
        return std::nullopt;
    // A range matches only when both the configuration register and INT0, scaled from the preset's
    // microseconds to ticks, agree.
    for (int range = 1; range <= static_cast<int>(currentRangeNames.size()); ++range)
        if (held->cfgReg == cfgRegOfRange(range) &&
            held->int0Ticks == static_cast<std::uint32_t>(int0OfRange(range) * ticksPerMicrosecond))
            return range;
    return std::nullopt;
}

QString BoardState::currentRangeName() const {
    const auto range = currentRange();
    return range ? QString::fromLatin1(currentRangeNames[static_cast<std::size_t>(*range - 1)]) : QString();
}

std::optional<ChipType> BoardState::chipType() const {
    const auto held = mode();
    if (!held)
        return std::nullopt;
    return *held == BoardMode::Goa ? ChipType::TypeB : ChipType::TypeA;
}

QString BoardState::chipTypeName() const {
    const auto chip = chipType();
    return chip ? quorin::chipTypeName(*chip) : QString();
}

std::optional<BoardPreset> presetOf(const BoardState& state) {
    const auto codes = state.dacCodes();
    const auto chip = state.chipType();
    if (!codes || !chip)
        return std::nullopt;
    BoardPreset preset;
    for (std::size_t slot = 0; slot < codes->size(); ++slot)
        preset.dacVolts[slot] = codeToVolts((*codes)[slot]);
    preset.chip = *chip;
    const auto range = state.currentRange();
    // When no range matches, the preset names range 1 and carries the ADC setting itself as the
    // developer entry.
    preset.range = range.value_or(1);
    if (const auto adc = state.adc(); adc && !range)
        preset.developer.adc = AdcSetting{static_cast<int>(adc->int0Ticks / ticksPerMicrosecond),
                                          static_cast<int>(adc->int1Ticks / ticksPerMicrosecond),
                                          QString::number(adc->cfgReg, 16)};
    const std::string_view rangeFrame = rangePresetTexts(preset.range)->frame;
    const double rangeRate =
        QString::fromLatin1(rangeFrame.data(), static_cast<int>(rangeFrame.size())).toDouble();
    // The rate is kept only when it differs from the range's rate by more than a thousandth of it,
    // and is rounded to three decimals: 200.5 against 200 is kept as 200.5.
    if (const auto rate = state.framesPerSecond(); rate && std::abs(*rate - rangeRate) > 1e-3 * rangeRate)
        preset.developer.frameRate = std::round(*rate * 1000) / 1000;
    return preset;
}

} // namespace quorin
