// What a board holds, derived from the parameter block it reported and the packets it took since: the
// conversion of its codes, the range and chip type a file names, its frame period.
#include "session/BoardState.h"
#include "device/TimingPackets.h"
#include "session/Preset.h"
#include "sim/SimulatedBoard.h"

#include <gtest/gtest.h>

namespace quorin {
namespace {

ParameterBlock freshBoardBlock() {
    return sim::BoardConfiguration::fresh().parameterBlock();
}

TEST(BoardState, NothingKnownIsTheStationsAssumption) {
    const BoardState state;
    EXPECT_EQ(state.conversion(), (Conversion{25, 180}));
    EXPECT_FALSE(state.integrationTimeKnown());
    EXPECT_EQ(state.currentRangeName(), QString());
    EXPECT_EQ(state.chipTypeName(), QString());
    EXPECT_FALSE(state.dacCodes());
    EXPECT_FALSE(state.framesPerSecond());
    EXPECT_EQ(state.longestFramePeriod(), std::chrono::microseconds(0));
}

// A board straight from the box reports the 150nA range: its currents are converted with its 166 µs
// from the first frame.
TEST(BoardState, AReportedBlockIsWhatTheBoardHolds) {
    BoardState state;
    state.learn(freshBoardBlock());
    EXPECT_EQ(state.conversion(), (Conversion{25, 166}));
    EXPECT_TRUE(state.integrationTimeKnown());
    EXPECT_EQ(state.currentRangeName(), "150nA");
    EXPECT_EQ(state.chipTypeName(), "Type A");
    EXPECT_EQ(state.mode(), BoardMode::Scan);
    EXPECT_EQ(state.dacCodes()->at(3), 0x8000);
    EXPECT_NEAR(*state.framesPerSecond(), 9.0, 1e-5);
    EXPECT_EQ(state.longestFramePeriod(), std::chrono::microseconds(111111));
    EXPECT_TRUE(state.given().empty()) << "reported, not given";
}

TEST(BoardState, EachRangeConvertsWithItsOwnFactorAndIntegrationTime) {
    const struct {
        int range;
        const char* name;
        Conversion conversion;
        double framesPerSecond;
    } ranges[] = {{1, "150nA", {25, 166}, 9},
                  {2, "100nA", {25, 250}, 7},
                  {3, "10nA", {4, 400}, 5},
                  {4, "1nA", {4, 4000}, 0.5}};
    BoardState state;
    state.learn(freshBoardBlock());
    for (const auto& r : ranges) {
        for (const Bytes& packet : rangePackets(r.range))
            state.note(packet);
        EXPECT_EQ(state.conversion(), r.conversion) << r.name;
        EXPECT_EQ(state.currentRangeName(), r.name);
        EXPECT_NEAR(*state.framesPerSecond(), r.framesPerSecond, 1e-5) << r.name;
    }
}

// A developer ADC packet that matches no range: the integration time is the board's, the factor its
// ADC configuration's; a configuration no range uses keeps the factor it had.
TEST(BoardState, AnAdcPacketOfNoRangeConvertsAsTheBoardTookIt) {
    BoardState state;
    state.learn(freshBoardBlock());
    const auto adc = [&state](int int0, std::array<std::uint8_t, 2> cfgReg) {
        state.note(
            adcPacket(*splitTicks(std::int64_t{int0} * ticksPerMicrosecond), *splitTicks(int0 * 40), cfgReg));
        return state.conversion();
    };
    EXPECT_EQ(adc(300, {0x01, 0xBF}), (Conversion{25, 300}));
    EXPECT_EQ(state.currentRangeName(), QString());
    EXPECT_EQ(adc(300, {0x01, 0x80}), (Conversion{4, 300}));
    EXPECT_EQ(adc(300, {0x01, 0x23}), (Conversion{4, 300})) << "unknown configuration: the last factor";
    EXPECT_EQ(adc(0, {0x01, 0xBF}), (Conversion{25, 180})) << "no time at all: the assumption";
    EXPECT_FALSE(state.integrationTimeKnown());
}

// What the board reports on a later read-back is what it holds, over what it was given before; what it
// was given stays remembered for a board that comes back after a loss.
TEST(BoardState, AReadBackOverridesWhatWasGivenAndKeepsIt) {
    BoardState state;
    for (const Bytes& packet : rangePackets(3))
        state.note(packet);
    state.note(modeSelectCommand(BoardMode::Goa));
    ASSERT_EQ(state.conversion(), (Conversion{4, 400}));
    state.learn(freshBoardBlock()); // the board dropped them: it reads back as from the box
    EXPECT_EQ(state.conversion(), (Conversion{25, 166}));
    EXPECT_EQ(state.chipTypeName(), "Type A");
    EXPECT_EQ(state.given().packets().size(), 4u);
    state.forget();
    EXPECT_TRUE(state.given().empty());
    EXPECT_FALSE(state.learned());
}

// The silence bound follows the slower of the two modes' timings, given or reported.
TEST(BoardState, TheLongestFramePeriodOfBothModes) {
    BoardState state;
    state.learn(freshBoardBlock()); // SCAN at 9 frames/s
    std::array<std::int32_t, 16> goa{};
    goa[goaTotalPeriodIndex] = 20'000'000; // 2 s
    state.note(goaPacket(goa));
    EXPECT_EQ(state.longestFramePeriod(), std::chrono::seconds(2));
    EXPECT_NEAR(*state.framesPerSecond(), 9.0, 1e-5) << "the board runs in SCAN";
}

// What a board holds as a preset gives another board the same: a range's setting by the range, an ADC
// setting of no range and another frame rate as the developer setting.
TEST(BoardState, ItsPresetGivesAnotherBoardWhatItHolds) {
    EXPECT_FALSE(presetOf(BoardState())) << "nothing known, nothing to save";
    BoardState held;
    held.learn(freshBoardBlock());
    const BoardPreset fresh = *presetOf(held);
    EXPECT_EQ(fresh.range, 1);
    EXPECT_EQ(fresh.developer, DeveloperSetting{});

    held.note(modeSelectCommand(BoardMode::Goa));
    held.note(voltagePacket({0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x7000, 0x8000, 0x9000, 0xA000,
                             0xB000, 0xC000, 0xD000, 0xE000, 0xF000, 0xFFFF}));
    held.note(*adcPacketFor(300, 310, "180"));
    const TimingPacketPair timings = *timingPackets(3);
    held.note(timings.scan);
    held.note(timings.goa);
    const BoardPreset preset = *presetOf(held);
    EXPECT_EQ(preset.chip, ChipType::TypeB);
    EXPECT_EQ(preset.developer.adc, (AdcSetting{300, 310, "180"}));
    EXPECT_EQ(preset.developer.frameRate, 3.0);
    EXPECT_EQ(std::get<BoardPreset>(parsePreset(presetJson(preset))), preset) << "as a file writes it";

    BoardState given;
    given.learn(freshBoardBlock());
    const std::vector<Bytes> packets = *presetPackets(preset);
    for (const Bytes& packet : packets)
        given.note(packet);
    EXPECT_EQ(given.dacCodes(), held.dacCodes());
    EXPECT_EQ(given.mode(), held.mode());
    EXPECT_EQ(given.conversion(), held.conversion());
    EXPECT_EQ(given.adc()->cfgReg, held.adc()->cfgReg);
    EXPECT_EQ(given.framesPerSecond(), held.framesPerSecond());
}

} // namespace
} // namespace quorin
