/*
 * Checks AppliedConfiguration, which keeps the configuration packets sent to the board and reads
 * them back as DAC codes, mode, ADC timing, GOA words and frame rate. It is also checked against a
 * parameter block read back from the simulated board. The helpers give each channel and each word
 * a distinct value, so a mismatch points to a single field.
 */
#include "device/AppliedConfiguration.h"
#include "device/TimingPackets.h"
#include "sim/SimulatedBoard.h"

#include <gtest/gtest.h>

using namespace quorin;

namespace {

// Every channel gets its own code: 25768 for channel 0 up to 40768 for channel 15.
std::array<int, 16> rampCodes() {
    std::array<int, 16> codes{};
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = 0x8000 + 1000 * static_cast<int>(i) - 7000;
    return codes;
}

// Words are 100 + i, except the total period, which is set apart because the frame rate is derived
// from it.
Bytes goaAt(std::int32_t totalPeriod) {
    std::array<std::int32_t, 16> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = 100 + static_cast<std::int32_t>(i);
    values[goaTotalPeriodIndex] = totalPeriod;
    return goaPacket(values);
}

Bytes adc() {
    return adcPacket(*splitTicks(180 * ticksPerMicrosecond), *splitTicks(90 * ticksPerMicrosecond),
                     *splitHexWord("1bf"));
}

TEST(AppliedConfiguration, KeepsTheLastOfEachKindInTheOrderApplied) {
    AppliedConfiguration applied;
    const Bytes first = voltagePacket(rampCodes());
    std::array<int, 16> zeros{};
    zeros.fill(zeroVoltCode);
    const Bytes second = voltagePacket(zeros);
    applied.note(first);
    applied.note(adc());
    applied.note(modeSelectCommand(BoardMode::Goa));
    applied.note(second);
    // Frames the board answers or that only apply are no configuration.
    const Frame notPackets[] = {blockRequest(0), parameterRequest(), applyCommand()};
    for (const Frame& f : notPackets)
        applied.note(f);
    // Without its checksum byte the GOA packet is malformed, and it is not kept.
    Bytes truncated = goaAt(1'000'000);
    truncated.pop_back();
    applied.note(truncated);

    // The second voltage packet replaces the first and moves to the end, so the order is that of
    // each kind's last application.
    ASSERT_EQ(applied.packets().size(), 3u);
    EXPECT_EQ(applied.packets()[0], adc());
    EXPECT_EQ(applied.packets()[1], modeSelectCommand(BoardMode::Goa));
    EXPECT_EQ(applied.packets()[2], second);
    EXPECT_EQ(applied.dacCodes(), zeros);
    EXPECT_EQ(applied.mode(), BoardMode::Goa);
    ASSERT_TRUE(applied.adc());
    EXPECT_EQ(applied.adc()->int0Ticks, 180u * ticksPerMicrosecond);
    EXPECT_EQ(applied.adc()->int1Ticks, 90u * ticksPerMicrosecond);
    EXPECT_EQ(applied.adc()->cfgReg, 0x1bf);
    EXPECT_FALSE(applied.goaWords());
    EXPECT_FALSE(applied.framesPerSecond()) << "no GOA timing given yet";

    applied.note(goaAt(1'000'000));
    // The frame rate is 10000000 / total period, so 1000000 gives 10.
    EXPECT_DOUBLE_EQ(*applied.framesPerSecond(), 10.0);
    applied.clear();
    EXPECT_TRUE(applied.empty());
}

TEST(AppliedConfiguration, VoltsFromCodesInvertTheVoltageCodes) {
    // The tolerance is one code step: 40 V spread over 65536 codes.
    for (double volts : {-20.0, -15.0, 0.0, 0.5, 12.0, 17.0})
        EXPECT_NEAR(codeToVolts(voltageToCode(volts)), volts, 40.0 / 65536);
    EXPECT_DOUBLE_EQ(codeToVolts(8192), -15.0);
}

// The simulated board reports what it took, by its own reading of the packets: what was applied and
// what is read back agree, and a value the board holds otherwise is named.
TEST(AppliedConfiguration, ComparesWithTheBoardsParameterBlock) {
    const auto backend = sim::installSimulatedBackend();
    FT_HANDLE handle = nullptr;
    ASSERT_EQ(FT_OpenEx(sim::defaultSerial, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
    AppliedConfiguration applied;
    FT_STATUS status = FT_OK;
    for (const Bytes& packet :
         {voltagePacket(rampCodes()), adc(), modeSelectCommand(BoardMode::Goa), goaAt(1'111'111)}) {
        // Each packet is both sent and noted, so the notes hold exactly what the board received.
        ASSERT_EQ(sendConfiguration(handle, packet, status), FT_OK);
        applied.note(packet);
    }
    const ReadBack readBack = readParameterBlock(handle, status);
    ASSERT_EQ(readBack.outcome, ReadBackOutcome::Complete);
    EXPECT_TRUE(applied.differencesFrom(readBack.block).empty());

    ParameterBlock drifted = readBack.block;
    // Channel 2 was applied at code 0x8000 + 2000 - 7000 = 27768, which is -3.05 V; 0x2000 = 8192
    // reads -15.00.
    drifted[17 + 2 * 2] = 0x20; // VGL: code 0x20xx, about -15 V
    drifted[17 + 2 * 2 + 1] = 0x00;
    // Flipping the lowest bit of the total period word produces the second difference.
    drifted[49 + 4 * goaTotalPeriodIndex + 3] ^= 1;
    const auto differences = applied.differencesFrom(drifted);
    ASSERT_EQ(differences.size(), 2u);
    EXPECT_EQ(differences[0], "VGL: -3.05 applied, -15.00 read back");
    EXPECT_EQ(differences[1].rfind("total_period: 1111111 applied, ", 0), 0u) << differences[1];

    drifted[0] = 2; // the board runs in SCAN mode: its GOA timing cannot be compared
    const auto modeDiffers = applied.differencesFrom(drifted);
    EXPECT_EQ(modeDiffers.front(), "mode: GOA applied, SCAN read back");
    FT_Close(handle);
}

} // namespace
