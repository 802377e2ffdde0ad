/*
 * Tests how the simulated board handles configuration packets and what it sends back: the 256-byte
 * parameter block and the 65536-byte blocks of a frame. Configuration packets stay pending until
 * the apply frame. Once applied, they show in the board's accessors and in the parameter block,
 * where GOA and SCAN share one region chosen by the mode. The GOA and SCAN helpers build their
 * packets with SimFixture's own encoding. Later tests cover how light, integration time and bias
 * shape the signal, frame pacing at the programmed rate, and receive-event signalling.
 */
#include "tests/sim/SimFixture.h"

#include <algorithm>
#include <numeric>

using namespace simtest;
using quorin::sim::BoardConfiguration;
using quorin::sim::LightSource;

namespace {

const Bytes adc4000 = {0xFF, 0xAA, 0x00, 0xA0, 0x0D, 0xEB, 0x02, 0x71,
                       0x00, 0x02, 0x71, 0x00, 0x01, 0x80, 0x67};
// A 0xA1 voltage packet: 32 payload bytes forming 16 big-endian two-byte slots, 39 bytes in all.
const Bytes voltageDefaults = {0xFF, 0xAA, 0x00, 0xA1, 0x0D, 0xEB, 0x80, 0x00, 0x80, 0x00, 0x20, 0x00, 0x83,
                               0x33, 0x40, 0x00, 0x20, 0x00, 0x80, 0x00, 0x20, 0x00, 0x20, 0x00, 0x93, 0x33,
                               0x73, 0x33, 0xCC, 0xCD, 0x33, 0x33, 0xEC, 0xCD, 0x13, 0x33, 0x80, 0x00, 0xE0};
// Mode select packets, in which the checksum of the single payload byte is that byte itself.
const Bytes modeGoa = {0xFF, 0xAA, 0x00, 0xA4, 0x0D, 0xEB, 0x01, 0x01};
const Bytes modeScan = {0xFF, 0xAA, 0x00, 0xA4, 0x0D, 0xEB, 0x02, 0x02};

// The GOA form defaults, with their total period replaced.
Bytes goaPacket(std::uint32_t totalPeriod) {
    // Thirteen words come first, with the total period at index 12, then 64 zero bytes forming 16
    // zero words, then 3 more words. That makes 32 words or 128 payload bytes, and with header and
    // checksum the 135 bytes of an 0xA2 packet. So goaWords[1] is 9842200, goaWords[12] is the
    // total period and goaWords[31] is 3200.
    Bytes payload;
    for (std::uint32_t v : {100u, 9842200u, 200u, 30620u, 200u, 30400u, 45600u, 130u, 38200u, 30400u, 45600u,
                            1129u, totalPeriod})
        appendBigEndian(payload, v, 4);
    payload.resize(payload.size() + 64, 0x00);
    for (std::uint32_t v : {1600u, 5600u, 3200u})
        appendBigEndian(payload, v, 4);
    return packet(0xA2, payload);
}

Bytes goaDefaults() {
    Bytes p = goaPacket(10'000'000);
    // Pins the checksum of the defaults, so any change to the word list above shows up here.
    EXPECT_EQ(p.back(), 0x24);
    return p;
}

// Values 0, 1, ..., 41 (one of them -1) and the given total period.
Bytes scanPacket(std::int32_t totalPeriod) {
    Bytes payload;
    // Writes 42 values and then the total period as value 42: 172 payload bytes, making a 179-byte
    // 0xA3 packet. Value 5 is -1, which checks that scanValues reads the words as signed.
    for (std::int32_t k = 0; k < 42; ++k)
        appendBigEndian(payload, static_cast<std::uint32_t>(k == 5 ? -1 : k), 4);
    appendBigEndian(payload, static_cast<std::uint32_t>(totalPeriod), 4);
    return packet(0xA3, payload);
}

Bytes slice(const Bytes& b, std::size_t from, std::size_t to) {
    return {b.begin() + from, b.begin() + to};
}

double mean(const std::vector<std::uint32_t>& v) {
    // Sums into a double starting from 0.0, so large totals of uint32 samples do not wrap.
    return std::accumulate(v.begin(), v.end(), 0.0) / v.size();
}

} // namespace

TEST_F(SimBoardTest, AFreshBoardReportsScanModeAtNineFramesPerSecond) {
    const Bytes block = parameters();
    ASSERT_EQ(block.size(), 256u);
    // Byte 0 is the mode, 2 for SCAN, and byte 1 is the frames per second.
    EXPECT_EQ(slice(block, 0, 2), (Bytes{0x02, 0x09}));
    EXPECT_EQ(slice(block, 6, 9), (Bytes{0x00, 0x19, 0xF0}));           // 166 µs
    EXPECT_EQ(slice(block, 17, 19), (Bytes{0x80, 0x00}));               // 0 V
    EXPECT_EQ(slice(block, 217, 221), (Bytes{0x00, 0x10, 0xF4, 0x47})); // SCAN total period 1111111
}

TEST_F(SimBoardTest, ConfigurationWaitsForTheApplyCommand) {
    const Bytes fresh = parameters();
    // These packets are sent but not applied, so neither the parameter block nor the applied
    // configuration may change.
    for (const Bytes& p : {adc4000, voltageDefaults, modeGoa, goaDefaults()})
        send(p);
    EXPECT_EQ(parameters(), fresh);
    EXPECT_EQ(board->appliedConfiguration(), BoardConfiguration::fresh());

    send(applyCommand);
    EXPECT_EQ(board->mode(), quorin::sim::goaMode);
    EXPECT_EQ(board->int0Ticks(), 160000u);
    EXPECT_EQ(board->int1Ticks(), 160000u);
    EXPECT_EQ(board->cfgReg(), 0x180);
    // dacCodes holds the 16 voltage slots in order. Slot k is payload bytes 2k and 2k + 1, read
    // big-endian.
    EXPECT_EQ(board->dacCodes()[2], 0x2000);
    EXPECT_EQ(board->dacCodes()[11], 0xCCCD);
    EXPECT_EQ(board->goaWords()[1], 9842200);
    EXPECT_EQ(board->goaWords()[12], 10000000);
    EXPECT_EQ(board->goaWords()[31], 3200);
    EXPECT_EQ(board->malformedCount(), 0u);
}

TEST_F(SimBoardTest, WritesInAnyPiecesActLikeWholePackets) {
    Bytes stream = adc4000;
    stream.insert(stream.end(), applyCommand.begin(), applyCommand.end());
    stream.insert(stream.end(), parameterRequest.begin(), parameterRequest.end());
    // Each pass writes the ADC packet, apply and a parameter request, cut into pieces of 1, 7 or
    // 11 bytes. Packets that span writes must be joined back together.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{11}}) {
        SCOPED_TRACE(piece);
        for (std::size_t at = 0; at < stream.size(); at += piece)
            send(slice(stream, at, std::min(stream.size(), at + piece)));
        const Bytes block = readFor(256);
        ASSERT_EQ(block.size(), 256u);
        // Block bytes 6 to 14 hold the applied ADC packet's 8-byte payload.
        EXPECT_EQ(slice(block, 6, 14), slice(adc4000, 6, 14));
    }
    EXPECT_EQ(board->malformedCount(), 0u);
}

TEST_F(SimBoardTest, ParameterBlockShowsTheAppliedGoaConfiguration) {
    const Bytes goa = goaDefaults();
    for (const Bytes& p : {adc4000, voltageDefaults, modeGoa, goa, applyCommand})
        send(p);
    const Bytes block = parameters();
    ASSERT_EQ(block.size(), 256u);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[1], 1); // 10,000,000 / 10,000,000
    EXPECT_EQ(slice(block, 6, 14), slice(adc4000, 6, 14));
    // The payloads sit in order: ADC from byte 6, the 32 voltage bytes from 17 up to 49, and the
    // 128 GOA bytes from 49 up to 177.
    EXPECT_EQ(slice(block, 17, 49), slice(voltageDefaults, 6, 38));
    EXPECT_EQ(slice(block, 49, 177), slice(goa, 6, 134));
}

TEST_F(SimBoardTest, ParameterBlockShowsTheAppliedScanConfiguration) {
    const Bytes scan = scanPacket(2'000'000);
    for (const Bytes& p : {modeGoa, goaDefaults(), applyCommand, modeScan, scan, applyCommand})
        send(p);
    const Bytes block = parameters();
    ASSERT_EQ(block.size(), 256u);
    EXPECT_EQ(block[0], 2);
    EXPECT_EQ(block[1], 5); // from the SCAN total period, not the GOA one
    // SCAN's 172 payload bytes use the same region from byte 49 up to 221. So bytes 217 to 221 of
    // the fresh block are value 42, the total period.
    EXPECT_EQ(slice(block, 49, 221), slice(scan, 6, 178));
    EXPECT_EQ(board->scanValues()[5], -1);
    EXPECT_EQ(board->goaWords()[12], 10000000); // the other mode's set is kept
}

TEST(BoardConfiguration, FrameRateFollowsTheTotalPeriodOfTheCurrentMode) {
    struct Case {
        std::uint8_t mode;
        std::int32_t period;
        int fps;
    };
    // The expected rates fit 10,000,000 divided by the period, rounded down and capped at 255. For
    // example, 1,428,571 gives 7, 30,000,000 gives 0, and 10,000 would give 1000 but is capped at
    // 255. A zero period expects 255 and a negative one 0.
    for (const Case& c : {Case{2, 1'111'111, 9},
                          {1, 1'428'571, 7},
                          {2, 20'000'000, 1},
                          {2, 30'000'000, 0},
                          {1, 3'000'000, 3},
                          {2, 10'000, 255},
                          {2, 0, 255},
                          {1, -5, 0}}) {
        SCOPED_TRACE(c.period);
        BoardConfiguration config = BoardConfiguration::fresh();
        config.mode = c.mode;
        (c.mode == 1 ? config.goaWords[12] : config.scanValues[42]) = c.period;
        EXPECT_EQ(config.framesPerSecond(), c.fps);
        // Byte 1 of the parameter block must carry the same rate.
        EXPECT_EQ(config.parameterBlock()[1], c.fps);
    }
}

TEST_F(SimBoardTest, BlocksCarryTheFrameRowByRowInRequestOrder) {
    const auto first = readFrame();
    EXPECT_EQ(board->framesSynthesised(), 1u); // only block request 0 starts a frame
    EXPECT_EQ(first, board->lastFrame());
    EXPECT_TRUE(
        std::all_of(first.begin(), first.end(), [](std::uint32_t v) { return v <= quorin::sim::maxCode; }));

    const auto second = readFrame();
    EXPECT_EQ(board->framesSynthesised(), 2u);
    EXPECT_NE(first, second); // temporal noise
    EXPECT_EQ(board->malformedCount(), 0u);
}

TEST_F(SimBoardTest, NoiseFreeFramesCanBeRecomputed) {
    board->setNoiseFree(true);
    // Both frames read from the board must match this noise-free frame exactly.
    const auto expected = board->noiseFreeFrame(LightSource::Scene);
    EXPECT_EQ(readFrame(), expected);
    EXPECT_EQ(readFrame(), expected);
}

TEST_F(SimBoardTest, LightIntegrationTimeAndBiasShapeTheSignal) {
    board->setDefects({}); // the spread of a flawless panel
    board->setLightSource(LightSource::Dark);
    const auto dark = readFrame();
    const auto [lo, hi] = std::minmax_element(dark.begin(), dark.end());
    EXPECT_GT(*lo, 4096u + 1000);
    EXPECT_LT(*hi, 4096u + 8000);
    board->setLightSource(LightSource::Scene);
    const double scene = mean(readFrame());
    board->setLightSource(LightSource::FullLight);
    const double full = mean(readFrame());
    // Each brighter source must raise the mean by more than 100000.
    EXPECT_GT(scene, mean(dark) + 100000);
    EXPECT_GT(full, scene + 100000);

    send(packet(0xA0, {0x00, 0x27, 0x10, 0x00, 0x27, 0x10, 0x01, 0xBF})); // 250 µs
    send(applyCommand);
    const double longer = mean(readFrame());
    // The longer integration must raise the full-light mean by more than 50000.
    EXPECT_GT(longer, full + 50000);

    // TFT_Vbias (slot 4) at -5 V halves the collected light once applied, and leaves the dark level.
    Bytes volts;
    // Every slot is 0x8000, which the fresh block shows as 0 V, except slot 3, which is set to
    // 0x6000.
    for (int slot = 0; slot < 16; ++slot)
        appendBigEndian(volts, slot == 3 ? 0x6000 : 0x8000, 2);
    send(packet(0xA1, volts));
    EXPECT_NEAR(mean(readFrame()), longer, 5000) << "pending until applied";
    send(applyCommand);
    const double halfBias = mean(readFrame());
    EXPECT_LT(halfBias, longer - 100000);
    board->setLightSource(LightSource::Dark);
    // The bias change must leave the dark mean within 50 of the earlier dark frame.
    EXPECT_NEAR(mean(readFrame()), mean(dark), 50);
}

TEST_F(SimBoardTest, FramesArePacedAtTheProgrammedRate) {
    struct Case {
        Bytes configuration;
        std::chrono::milliseconds period;
    };
    Bytes goaQuarter = modeGoa;
    const Bytes goa = goaPacket(2'500'000);
    goaQuarter.insert(goaQuarter.end(), goa.begin(), goa.end());
    // The expected periods fit the total period counted at 10,000,000 per second: 1,111,111 gives
    // 111 ms and 2,500,000 gives 250 ms. The SCAN case needs no mode select because it runs first,
    // on the fresh board, which is in SCAN mode.
    for (const Case& c : {Case{scanPacket(1'111'111), 111ms}, Case{goaQuarter, 250ms}}) {
        SCOPED_TRACE(c.period.count());
        board->setUnlimitedPace(false);
        send(c.configuration); // mode select and timing in one write
        send(applyCommand);
        const auto start = std::chrono::steady_clock::now();
        // The first block after the apply is expected to arrive without waiting, while the second
        // must wait for the next frame time.
        send(blockRequest(0));
        ASSERT_EQ(readFor(65536).size(), 65536u);
        send(blockRequest(0));
        if (std::chrono::steady_clock::now() - start < c.period / 2) { // a loaded machine may be slower
            EXPECT_EQ(queued(), 0u);
        }
        ASSERT_EQ(readFor(65536, 3000ms).size(), 65536u);
        // Time is measured from before the first request, so the two frames together must span at
        // least one period.
        EXPECT_GE(std::chrono::steady_clock::now() - start, c.period);

        board->setUnlimitedPace(true);
        send(blockRequest(0));
        EXPECT_EQ(queued(), 65536u); // at once
        ASSERT_EQ(readFor(65536).size(), 65536u);
    }
}

// The receive event wakes a waiting host when an answer becomes readable: at once for an immediate
// answer, at the paced frame's time for a paced one, when a stall ends, and when the handle dies.
TEST_F(SimBoardTest, ReceiveEventSignalsReadableAnswersAndADeadHandle) {
    quorin::ReceiveEvent event;
    ASSERT_EQ(FT_SetEventNotification(handle, FT_EVENT_RXCHAR, &event), FT_OK);
    EXPECT_FALSE(event.waitFor(0ms)) << "signalled with nothing to read";

    send(blockRequest(0));
    // With unlimited pace the answer is readable at once, so the event must already be set.
    EXPECT_TRUE(event.waitFor(0ms));
    ASSERT_EQ(readFor(65536).size(), 65536u);

    board->setUnlimitedPace(false); // the fresh board's 9 frames/s
    const auto start = std::chrono::steady_clock::now();
    send(blockRequest(0));
    EXPECT_TRUE(event.waitFor(2s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms) << "signalled before the frame was due";
    EXPECT_EQ(queued(), 65536u);
    ASSERT_EQ(readFor(65536).size(), 65536u);

    board->setUnlimitedPace(true);
    board->setStalled(true);
    // While the board is stalled the event must stay clear, and it becomes set as soon as the
    // stall ends.
    send(blockRequest(1));
    EXPECT_FALSE(event.waitFor(50ms)) << "a stalled board sends nothing";
    board->setStalled(false);
    EXPECT_TRUE(event.waitFor(0ms));
    ASSERT_EQ(readFor(65536).size(), 65536u);

    board->unplug();
    // Unplugging also sets the event, so a waiting host wakes and then finds the handle dead.
    EXPECT_TRUE(event.waitFor(0ms));
    DWORD rx = 0, tx = 0, ev = 0;
    EXPECT_NE(FT_GetStatus(handle, &rx, &tx, &ev), FT_OK);
}

// Once notification is stopped the board never touches the event again.
TEST_F(SimBoardTest, StoppedNotificationLeavesTheEventAlone) {
    quorin::ReceiveEvent event;
    ASSERT_EQ(FT_SetEventNotification(handle, FT_EVENT_RXCHAR, &event), FT_OK);
    board->setUnlimitedPace(false);
    send(blockRequest(0));
    ASSERT_TRUE(event.waitFor(2s));
    readFor(65536);
    send(blockRequest(0)); // due about 111 ms from now
    // Notification is switched off while the paced answer is still due, so the event must stay
    // clear well past the 111 ms frame time.
    ASSERT_EQ(FT_SetEventNotification(handle, 0, nullptr), FT_OK);
    EXPECT_FALSE(event.waitFor(300ms));
}
