/*
 * Tests the simulated backend through the FT_ driver calls the host uses. It covers listing
 * plugged boards, opening by serial number, and how handles behave across close, unplug and
 * plug-back. It also covers the board's fault settings: stalls, stray bytes, short answers,
 * chunked delivery and ignored packets. BackendTest installs its own backend in each test, while
 * SimBoardTest from SimFixture.h starts with the default board already opened and answering
 * without pacing. Both remove the backend in TearDown, so no board carries over into the next
 * test.
 */
#include "tests/sim/SimFixture.h"

#include <atomic>
#include <cstring>

using namespace simtest;
using quorin::sim::SimulatedBackend;

namespace {

std::vector<std::string> listedSerials() {
    // The count starts at 99, so if the call left it unset, nodes would be sized wrongly and the
    // comparison with listed would fail.
    DWORD count = 99;
    EXPECT_EQ(FT_CreateDeviceInfoList(&count), FT_OK);
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(count);
    DWORD listed = 0;
    EXPECT_EQ(FT_GetDeviceInfoList(nodes.data(), &listed), FT_OK);
    EXPECT_EQ(listed, count);
    std::vector<std::string> serials;
    // SerialNumber is a fixed char array in the list node and is read up to its terminator.
    for (const auto& node : nodes)
        serials.emplace_back(node.SerialNumber);
    return serials;
}

// Every call on the handle, with its status.
std::vector<FT_STATUS> everyCall(FT_HANDLE h) {
    std::uint8_t buffer[8] = {};
    DWORD a = 0, b = 0, c = 0;
    // A braced list evaluates its elements left to right, so the write happens before the status
    // and read calls. That gives nine statuses, the nine that ClosedAndUnknownHandlesAreInvalid
    // expects.
    return {FT_ResetDevice(h),
            FT_Purge(h, FT_PURGE_RX | FT_PURGE_TX),
            FT_SetBitMode(h, 0x00, FT_BITMODE_SYNC_FIFO),
            FT_SetUSBParameters(h, 65536, 65536),
            FT_SetFlowControl(h, FT_FLOW_RTS_CTS, 0, 0),
            FT_SetTimeouts(h, 1000, 1000),
            FT_Write(h, parameterRequest.data(), 6, &a),
            FT_GetStatus(h, &a, &b, &c),
            FT_Read(h, buffer, sizeof buffer, &a)};
}

class BackendTest : public ::testing::Test {
protected:
    void TearDown() override { quorin::driver::installBackend(nullptr); }
};

} // namespace

TEST_F(BackendTest, ListsThePluggedBoardsInOrder) {
    // The cases are no board, one board, and two boards given out of sorted order; the listing
    // must keep the order they were given.
    for (const std::vector<std::string>& serials :
         {std::vector<std::string>{}, {"QS2024A001"}, {"QS2024A002", "QS2024A001"}}) {
        SCOPED_TRACE(serials.size());
        // Each install replaces the previous backend, so each pass lists only its own serials.
        quorin::sim::installSimulatedBackend(serials);
        EXPECT_EQ(listedSerials(), serials);
    }
}

TEST_F(BackendTest, RefusesSerialNumbersTheDeviceListCannotCarry) {
    // Three inputs are refused when the backend is built: an empty serial, a 17-character serial
    // too long for the list node's 16-byte SerialNumber field, and a duplicate.
    EXPECT_THROW(SimulatedBackend({""}), std::invalid_argument);
    EXPECT_THROW(SimulatedBackend({"QS2024A0012345678"}), std::invalid_argument);
    EXPECT_THROW(SimulatedBackend({"QS1", "QS1"}), std::invalid_argument);
}

TEST_F(BackendTest, OpensBySerialNumberOnce) {
    const auto backend = quorin::sim::installSimulatedBackend({"QS-A", "QS-B"});
    FT_HANDLE a = nullptr, b = nullptr, again = nullptr;
    EXPECT_EQ(FT_OpenEx("QS-B", FT_OPEN_BY_SERIAL_NUMBER, &b), FT_OK);
    EXPECT_TRUE(backend->board("QS-B")->isOpen());
    EXPECT_FALSE(backend->board("QS-A")->isOpen());
    // A board takes only one open handle at a time, and the refused open leaves the out handle
    // null.
    EXPECT_NE(FT_OpenEx("QS-B", FT_OPEN_BY_SERIAL_NUMBER, &again), FT_OK);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(FT_OpenEx("QS-A", FT_OPEN_BY_SERIAL_NUMBER, &a), FT_OK);
    EXPECT_NE(a, b);
    EXPECT_EQ(FT_OpenEx(" NO Devices ", FT_OPEN_BY_SERIAL_NUMBER, &again), FT_DEVICE_NOT_FOUND);
    // 2 is not the serial-number open flag. A null serial counts as an invalid parameter, not as
    // an unknown device.
    EXPECT_EQ(FT_OpenEx("QS-A", 2, &again), FT_INVALID_PARAMETER);
    EXPECT_EQ(FT_OpenEx(nullptr, FT_OPEN_BY_SERIAL_NUMBER, &again), FT_INVALID_PARAMETER);

    EXPECT_EQ(FT_Close(b), FT_OK);
    EXPECT_FALSE(backend->board("QS-B")->isOpen());
    // Closing the handle frees the board for a new open.
    EXPECT_EQ(FT_OpenEx("QS-B", FT_OPEN_BY_SERIAL_NUMBER, &again), FT_OK);
    EXPECT_NE(again, b); // a new token: the old one stays dead
}

TEST_F(BackendTest, ClosedAndUnknownHandlesAreInvalid) {
    quorin::sim::installSimulatedBackend();
    FT_HANDLE h = nullptr;
    ASSERT_EQ(FT_OpenEx(quorin::sim::defaultSerial, FT_OPEN_BY_SERIAL_NUMBER, &h), FT_OK);
    ASSERT_EQ(FT_Close(h), FT_OK);
    int notAHandle = 0;
    // Three handles are tried: one already closed, a null handle, and the address of an int that
    // was never a handle. Each of the nine calls on them fails with FT_INVALID_HANDLE, and so does
    // closing them.
    for (FT_HANDLE bad : {h, FT_HANDLE{nullptr}, FT_HANDLE{&notAHandle}}) {
        EXPECT_EQ(everyCall(bad), std::vector<FT_STATUS>(9, FT_INVALID_HANDLE));
        EXPECT_EQ(FT_Close(bad), FT_INVALID_HANDLE);
    }
}

TEST_F(SimBoardTest, UnplugKillsTheHandleAndPlugBackMakesTheBoardNew) {
    // Mode 1 is applied, and the answer to the parameter request is still queued when the board is
    // unplugged.
    send(packet(0xA4, {0x01}));
    send(applyCommand);
    send(parameterRequest);
    board->unplug();
    for (FT_STATUS status : everyCall(handle))
        EXPECT_NE(status, FT_OK);
    // An unplugged board drops out of the device list and cannot be opened.
    EXPECT_TRUE(listedSerials().empty());
    FT_HANDLE other = nullptr;
    EXPECT_EQ(FT_OpenEx(quorin::sim::defaultSerial, FT_OPEN_BY_SERIAL_NUMBER, &other), FT_DEVICE_NOT_FOUND);

    board->plugBack();
    EXPECT_EQ(listedSerials(), std::vector<std::string>{quorin::sim::defaultSerial});
    // Plugging back does not revive the old handle; the board must be opened again.
    for (FT_STATUS status : everyCall(handle))
        EXPECT_NE(status, FT_OK);
    const FT_HANDLE old = handle;
    ASSERT_EQ(FT_OpenEx(quorin::sim::defaultSerial, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
    EXPECT_EQ(queued(), 0u);       // nothing left from before the unplug
    EXPECT_EQ(parameters()[0], 2); // configuration lost with the power
    // The stale handle stays invalid, even for close.
    EXPECT_NE(FT_Close(old), FT_OK);
}

// A board that kept its own supply comes back holding what it was given; only the link went.
TEST_F(SimBoardTest, PlugBackKeepingItsConfiguration) {
    send(packet(0xA4, {0x01}));
    send(applyCommand);
    send(packet(0xA4, {0x02})); // pending, not applied: it goes with the link
    board->unplug();
    // The applied mode 1 survives the unplug, but the pending mode 2 packet does not. So the apply
    // after reopening leaves mode 1 in place.
    board->plugBack(quorin::sim::Comeback::KeepsConfiguration);
    ASSERT_EQ(FT_OpenEx(quorin::sim::defaultSerial, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
    send(applyCommand);
    EXPECT_EQ(parameters()[0], 1);
}

// A board that drops one kind of packet keeps what it held of it, and takes the others.
TEST_F(SimBoardTest, IgnoredPacketLeavesItsValuesAsTheyWere) {
    // 0xA4 packets, the mode select, are logged on arrival but then dropped.
    board->setIgnoredPacket(0xA4);
    EXPECT_EQ(board->ignoredPacket(), 0xA4);
    send(packet(0xA4, {0x01}));
    send(packet(0xA0, {0x00, 0x1B, 0x80, 0x00, 0x0D, 0xC0, 0x01, 0xBF}));
    send(applyCommand);
    const auto block = parameters();
    // Byte 0 is the mode and stays at the fresh board's 2, because the dropped packet never
    // changed it.
    EXPECT_EQ(block[0], 2) << "the mode select was taken";
    // Bytes 6 to 14 of the parameter block hold the applied ADC payload, so byte 8 is the
    // payload's third byte, 0x80. This shows the ADC packet was applied.
    EXPECT_EQ(block[8], 0x80) << "the ADC packet was not taken";
    // The four logged writes are the three sends here plus the parameter request inside
    // parameters(), including the dropped packet.
    EXPECT_EQ(board->writeLog().size(), 4u) << "the dropped packet still reached the board";
    EXPECT_EQ(board->malformedCount(), 0u);
}

TEST_F(SimBoardTest, AStalledBoardAnswersWhenReleased) {
    send(blockRequest(0));
    // The block request was sent before the stall, yet its answer is held back along with the
    // parameter block.
    board->setStalled(true);
    send(parameterRequest);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(queued(), 0u);
    EXPECT_TRUE(readFor(1, 30ms).empty());
    board->setStalled(false);
    // On release both answers become readable together, in request order: the 65536 block bytes
    // first, then the 256-byte parameter block.
    EXPECT_EQ(queued(), 65536u + 256u);
    EXPECT_EQ(readFor(65536).size(), 65536u);
    EXPECT_EQ(readFor(256)[0], 2);
}

TEST_F(SimBoardTest, AnswersArriveInChunksOfTheChosenSize) {
    board->setNoiseFree(true);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
        SCOPED_TRACE(chunk);
        // Only one chunk is queued at a time. With chunk 1000, the first read gets the 256-byte
        // parameter block and 744 block bytes, and readFor collects the remaining 65536 - 744.
        board->setChunkSize(chunk);
        send(parameterRequest);
        send(blockRequest(0));
        EXPECT_EQ(queued(), chunk);
        std::uint8_t buffer[2000];
        DWORD returned = 0;
        EXPECT_EQ(FT_Read(handle, buffer, sizeof buffer, &returned), FT_OK);
        EXPECT_EQ(returned, chunk); // a read takes no more than a chunk either
        Bytes rest = readFor(256 + 65536 - chunk, 10000ms);
        rest.insert(rest.begin(), buffer, buffer + chunk);
        ASSERT_EQ(rest.size(), 256u + 65536u);
        EXPECT_EQ(rest[0], 2);
        const auto frame = board->lastFrame();
        // Block 0 carries the first 16384 samples of the frame, which is 65536 bytes at four bytes
        // per sample.
        EXPECT_EQ(decodeSamples(Bytes(rest.begin() + 256, rest.end())),
                  std::vector<std::uint32_t>(frame.begin(), frame.begin() + 16384));
    }
}

TEST_F(SimBoardTest, StrayBytesComeBeforeTheAnswerUntilPurged) {
    // Stray bytes are queued ahead of the next answer, so 5 + 256 bytes are waiting here.
    board->injectStrayBytes(5);
    send(parameterRequest);
    EXPECT_EQ(queued(), 5u + 256u);
    EXPECT_EQ(readFor(5).size(), 5u);
    EXPECT_EQ(readFor(256)[0], 2);

    board->injectStrayBytes(3);
    send(parameterRequest);
    // Purging the receive side drops both the stray bytes and the answer queued behind them.
    ASSERT_EQ(FT_Purge(handle, FT_PURGE_RX), FT_OK);
    EXPECT_EQ(queued(), 0u);
}

TEST_F(SimBoardTest, ShortAnswersLoseTheirLastBytes) {
    // Each answer loses its last 10 bytes: 256 - 10 = 246 and 65536 - 10 = 65526.
    board->setShortAnswers(10);
    send(parameterRequest);
    send(blockRequest(0));
    EXPECT_EQ(queued(), 246u + 65526u);
    board->setShortAnswers(0);
    // With short answers back at 0 and the queue purged, the next block arrives whole.
    ASSERT_EQ(FT_Purge(handle, FT_PURGE_RX), FT_OK);
    send(blockRequest(1));
    EXPECT_EQ(queued(), 65536u);
}

TEST_F(SimBoardTest, LogsEveryWriteThatReachedTheBoard) {
    const auto before = std::chrono::steady_clock::now();
    send(blockRequest(0));
    send(Bytes{0x12, 0x34}); // garbage is logged and counted, never answered
    ASSERT_EQ(FT_Close(handle), FT_OK);
    DWORD written = 7;
    // A write on the closed handle fails, sets written to 0 and is not added to the log.
    EXPECT_EQ(FT_Write(handle, applyCommand.data(), 6, &written), FT_INVALID_HANDLE);
    EXPECT_EQ(written, 0u);

    const auto log = board->writeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].bytes, blockRequest(0));
    EXPECT_EQ(log[1].bytes, (Bytes{0x12, 0x34}));
    EXPECT_GE(log[0].time, before);
    EXPECT_GE(log[1].time, log[0].time);
    // Only the two-byte garbage write counts as malformed.
    EXPECT_EQ(board->malformedCount(), 1u);
}

TEST_F(SimBoardTest, TheWriteLogKeepsTheMostRecentWrites) {
    // writeLogCapacity + 5 one-byte writes push out the first five, so the oldest entry left is
    // the write of byte 5. i % 200 keeps each value within a byte.
    for (std::size_t i = 0; i < quorin::sim::writeLogCapacity + 5; ++i)
        send(Bytes{static_cast<std::uint8_t>(i % 200)});
    const auto log = board->writeLog();
    ASSERT_EQ(log.size(), quorin::sim::writeLogCapacity);
    EXPECT_EQ(log.front().bytes, Bytes{5});
}

// The GUI thread toggles the scene and reads the board's state while the acquisition thread fetches
// frames; run under ThreadSanitizer this shows any unguarded state.
TEST_F(SimBoardTest, ServesTwoThreadsAtOnce) {
    std::atomic<int> frames{0};
    // The acquisition thread reads five whole frames while the main thread flips the light source
    // and reads board state, until all five frames are done.
    std::thread acquisition([&] {
        for (int i = 0; i < 5; ++i) {
            readFrame();
            frames.fetch_add(1);
        }
    });
    while (frames.load() < 5) {
        board->setLightSource(frames.load() % 2 ? quorin::sim::LightSource::Dark
                                                : quorin::sim::LightSource::Scene);
        (void)board->lastFrame();
        (void)board->writeLog();
        std::this_thread::sleep_for(1ms);
    }
    acquisition.join();
    // Exactly five frames are synthesised, one for each request of block 0.
    EXPECT_EQ(board->framesSynthesised(), 5u);
}
