// The emulated bridge's bulk IN as the FT232H sends it: every packet of up to 512 bytes starts with the
// two status bytes, a full packet goes as soon as its 510 data bytes are there, a short one only when the
// latency timer expires; no data flows until the host selects synchronous FIFO.
#include "usbsim/Ft232hBridge.h"
#include "device/CommandFrames.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quorin;
using namespace std::chrono_literals;
using usbsim::Clock;
using usbsim::ControlSetup;

namespace {

class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        board->setUnlimitedPace(true);
        ASSERT_TRUE(bridge.present());
    }
    void vendor(std::uint8_t request, std::uint16_t value) {
        ASSERT_TRUE(bridge.control({0x40, request, value, 1, 0}));
    }
    void syncFifo(std::uint8_t latencyMs) {
        vendor(0x0B, 0x4000);
        vendor(0x09, latencyMs);
    }
    void send(const Frame& frame) { ASSERT_TRUE(bridge.bulkOut(frame.data(), frame.size())); }

    // The payload of a transfer: its packets without their status bytes; every packet must start with them.
    static std::vector<std::uint8_t> payload(const std::vector<std::uint8_t>& transfer) {
        std::vector<std::uint8_t> data;
        for (std::size_t at = 0; at < transfer.size(); at += usbsim::packetSize) {
            EXPECT_EQ(transfer[at], usbsim::modemStatus) << "packet at " << at;
            EXPECT_EQ(transfer[at + 1], usbsim::lineStatus) << "packet at " << at;
            const auto end = std::min(transfer.size(), at + usbsim::packetSize);
            data.insert(data.end(), transfer.begin() + long(at) + 2, transfer.begin() + long(end));
        }
        return data;
    }

    std::shared_ptr<sim::SimulatedBoard> board = std::make_shared<sim::SimulatedBoard>(sim::defaultSerial);
    usbsim::Ft232hBridge bridge{board};
    const Clock::time_point start = Clock::now() + 1s; // well past the last packet of the set-up
};

TEST_F(Bridge, FullPacketsGoAtOnceTheShortRestOnlyWhenTheLatencyTimerExpires) {
    syncFifo(2);
    send(blockRequest(0));
    std::vector<std::uint8_t> transfer;
    const std::size_t capacity = 16384;
    ASSERT_TRUE(bridge.bulkIn(transfer, capacity, start)); // 32 full packets fill it
    EXPECT_EQ(transfer.size(), capacity);
    std::vector<std::uint8_t> block = payload(transfer);

    // 65,536 = 128 × 510 + 256: the last 256 bytes wait for the timer.
    std::size_t transfers = 1;
    auto now = start;
    for (;;) {
        transfer.clear();
        if (!bridge.bulkIn(transfer, capacity, now)) {
            EXPECT_EQ(block.size() % 510, 0u) << "only full packets before the timer";
            now += 1ms;
            ASSERT_FALSE(bridge.bulkIn(transfer, capacity, now)) << "short packet before 2 ms";
            now += 1ms;
            ASSERT_TRUE(bridge.bulkIn(transfer, capacity, now));
        }
        ++transfers;
        const auto data = payload(transfer);
        block.insert(block.end(), data.begin(), data.end());
        if (transfer.size() % usbsim::packetSize != 0)
            break; // the short packet ended it
    }
    EXPECT_EQ(block.size(), sim::blockBytes);
    EXPECT_EQ(transfers, 5u);
    const std::vector<std::uint32_t> frame = board->lastFrame();
    ASSERT_EQ(frame.size(), sim::samplesPerFrame);
    EXPECT_EQ(0, std::memcmp(block.data(), frame.data(), sim::blockBytes));
}

TEST_F(Bridge, WithNothingToSendOnlyTheStatusBytesComeAtEachLatencyPeriod) {
    syncFifo(5);
    std::vector<std::uint8_t> transfer;
    ASSERT_TRUE(bridge.bulkIn(transfer, 4096, start));
    EXPECT_EQ(transfer, (std::vector<std::uint8_t>{usbsim::modemStatus, usbsim::lineStatus}));
    transfer.clear();
    EXPECT_FALSE(bridge.bulkIn(transfer, 4096, start + 4ms));
    EXPECT_TRUE(bridge.bulkIn(transfer, 4096, start + 5ms));
    EXPECT_EQ(transfer.size(), 2u);
}

TEST_F(Bridge, NothingReachesTheBoardBeforeSynchronousFifoNorAfterAPurge) {
    send(parameterRequest()); // in the reset mode the FIFO is not clocked
    std::vector<std::uint8_t> transfer;
    ASSERT_TRUE(bridge.bulkIn(transfer, 4096, start));
    EXPECT_EQ(transfer.size(), 2u);
    EXPECT_TRUE(board->writeLog().empty());

    syncFifo(16);
    send(parameterRequest());
    EXPECT_EQ(board->writeLog().size(), 1u);
    vendor(0x00, 2); // purge what waits for the host
    transfer.clear();
    ASSERT_TRUE(bridge.bulkIn(transfer, 4096, start + 1s));
    EXPECT_EQ(transfer.size(), 2u) << "the purged answer still came";
}

TEST_F(Bridge, AnUnpluggedBoardTakesTheBridgeAway) {
    syncFifo(2);
    board->unplug();
    EXPECT_FALSE(bridge.present());
    std::vector<std::uint8_t> transfer;
    EXPECT_FALSE(bridge.bulkIn(transfer, 4096, start));
    EXPECT_FALSE(bridge.control({0x40, 0x09, 2, 1, 0}));
    const Frame request = parameterRequest();
    EXPECT_FALSE(bridge.bulkOut(request.data(), request.size()));
}

TEST_F(Bridge, StringsAndUnknownRequests) {
    const auto serial = bridge.control({0x80, 6, 0x0303, 0x0409, 255});
    ASSERT_TRUE(serial);
    std::string text;
    for (std::size_t i = 2; i < serial->size(); i += 2)
        text += char((*serial)[i]);
    EXPECT_EQ(text, sim::defaultSerial);
    EXPECT_FALSE(bridge.control({0x80, 6, 0x0309, 0x0409, 255})) << "no string 9";
    EXPECT_FALSE(bridge.control({0xC0, 0x90, 0, 0, 2})) << "the EEPROM is not emulated";
    EXPECT_FALSE(bridge.control({0x40, 0x09, 0, 1, 0})) << "a latency of 0 ms";
}

} // namespace
