// The receive queue of an open bridge: the reader thread, FT_GetStatus / FT_Read against the ring,
// time-outs, purge, unplugging and closing, against a fake libftdi.
#include "device/ReceiveEvent.h"
#include "device/ftdi/ByteRing.h"
#include "device/ftdi/FtdiBackend.h"
#include "tests/ftdi/FakeFtdi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

using namespace quorin;
using namespace std::chrono_literals;
using test::FakeFtdi;
using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

namespace {
// The i / 251 term shifts the sequence once every 251 bytes, so it does not simply repeat every
// 256. For example, byte 0 is 0 but byte 256 is (1792 + 1) mod 256 = 1, so a block delivered at
// the wrong offset does not compare equal.
Bytes pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
    return bytes;
}

// One FT232H, opened and configured as the program does, with short time-outs.
class OpenBridge : public ::testing::Test {
protected:
    // EXPECT is used rather than ASSERT, so a failed open or setup is reported and the test still
    // runs on.
    explicit OpenBridge(std::size_t capacity = driver::ftdiReceiveCapacity)
        : backend(driver::makeFtdiBackend(FakeFtdi::table(), capacity)) {
        // The serial must match the one bridge the fake member lists.
        EXPECT_EQ(backend->openEx("FT111111", FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
        EXPECT_EQ(backend->setUSBParameters(handle, 65536, 65536), FT_OK);
        EXPECT_EQ(backend->setTimeouts(handle, readTimeoutMs, 1000), FT_OK);
    }
    // Tests that close the bridge themselves clear handle through std::exchange, so the bridge is
    // not closed twice.
    ~OpenBridge() override {
        if (handle)
            backend->close(handle);
    }

    // Feeds the chunks one by one, as a board answering in pieces does.
    void arriveInChunks(const Bytes& bytes, const std::vector<std::size_t>& sizes) {
        // at is the offset of the next piece; the pieces must add up to the whole buffer, or the
        // ASSERT fails.
        std::size_t at = 0;
        for (std::size_t size : sizes) {
            fake.arrive(Bytes(bytes.begin() + long(at), bytes.begin() + long(at + size)));
            at += size;
        }
        ASSERT_EQ(at, bytes.size());
    }

    // Only the receive count is used here; the transmit and event counts are discarded.
    DWORD queued() {
        DWORD rx = 0, tx = 0, events = 0;
        EXPECT_EQ(backend->getStatus(handle, &rx, &tx, &events), FT_OK);
        return rx;
    }

    // Polls every 1 ms until the receive count is exactly count. It returns false once the bound
    // has passed, even if the count went past count on the way.
    bool waitForQueued(DWORD count, std::chrono::milliseconds bound = 2s) {
        const auto deadline = Clock::now() + bound;
        while (queued() != count)
            if (Clock::now() > deadline)
                return false;
            else
                std::this_thread::sleep_for(1ms);
        return true;
    }

    // Reads as the acquisition loop does: FT_GetStatus, then FT_Read of exactly that count.
    Bytes drain(std::size_t total, std::chrono::milliseconds bound = 5s) {
        // A count of 0 makes an empty read, which must come back at once with nothing. The 100 us
        // sleep keeps that case from spinning. The loop can stop with fewer than total bytes once
        // the bound passes.
        Bytes got;
        const auto deadline = Clock::now() + bound;
        while (got.size() < total && Clock::now() < deadline) {
            const DWORD count = queued();
            Bytes buffer(count);
            DWORD returned = 0;
            EXPECT_EQ(backend->read(handle, buffer.data(), count, &returned), FT_OK);
            EXPECT_EQ(returned, count);
            got.insert(got.end(), buffer.begin(), buffer.end());
            if (count == 0)
                std::this_thread::sleep_for(100us);
        }
        return got;
    }

    // Kept short so that time-out tests finish fast; several tests bound their waits from it.
    static constexpr DWORD readTimeoutMs = 150;
    // Declared before backend, so it is built before the backend and destroyed after it. The
    // backend's calls, including the close in the destructor, therefore always find a live
    // FakeFtdi.
    FakeFtdi fake{{{driver::ftdi::productFt232h, "FT111111"}}};
    std::shared_ptr<driver::Backend> backend;
    FT_HANDLE handle = nullptr;
};

// The ring is a quarter of the data that AFullRingHoldsTheBoardBackAndLosesNothing sends, so the
// ring must fill.
class SmallRing : public OpenBridge {
protected:
    static constexpr std::size_t capacity = 65536;
    SmallRing() : OpenBridge(capacity) {}
};
} // namespace

// Capacity 8: put 5 gives size 5, take 3 leaves 2, and put 6 fills it to 8 past the end of
// storage. A further put stores 0 bytes, and take then returns all 8, so out holds 1 to 11 in
// order.
TEST(FtdiByteRing, KeepsOrderAcrossTheWrap) {
    driver::ftdi::ByteRing ring(8);
    const unsigned char in[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    unsigned char out[16] = {};
    EXPECT_EQ(ring.put(in, 5), 5u);
    EXPECT_EQ(ring.take(out, 3), 3u);
    EXPECT_EQ(ring.put(in + 5, 6), 6u); // wraps
    EXPECT_EQ(ring.put(in, 1), 0u);     // full: nothing overwritten
    EXPECT_EQ(ring.take(out + 3, 16), 8u);
    EXPECT_EQ(Bytes(out, out + 11), Bytes(in, in + 11));
    EXPECT_EQ(ring.size(), 0u);
}

// The sizes add up to 122444 bytes. The board thread feeds them while this thread drains, so reads
// race with arrivals.
TEST_F(OpenBridge, StatusAndReadDeliverChunkedArrivalsInOrder) {
    // Odd pieces, a piece larger than one bulk read, and a whole block in one go.
    const std::vector<std::size_t> sizes{1, 511, 16384, 7, 40000, 2, 65536, 3};
    const Bytes sent = pattern(std::accumulate(sizes.begin(), sizes.end(), std::size_t(0)));
    std::thread board([&] { arriveInChunks(sent, sizes); });
    const Bytes got = drain(sent.size());
    board.join();
    EXPECT_EQ(got, sent);
    EXPECT_EQ(queued(), 0u);
}

// Nothing is queued when the read starts. Three 1000-byte chunks come about 10 ms apart, well
// within the 150 ms time-out, so one read must wait and collect all 3000 bytes.
TEST_F(OpenBridge, ReadOfMoreThanQueuedGathersLaterChunks) {
    const Bytes sent = pattern(3000);
    std::thread board([&] {
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(10ms);
            fake.arrive(Bytes(sent.begin() + i * 1000, sent.begin() + (i + 1) * 1000));
        }
    });
    Bytes got(3000);
    DWORD returned = 0;
    EXPECT_EQ(backend->read(handle, got.data(), 3000, &returned), FT_OK);
    board.join();
    EXPECT_EQ(returned, 3000u);
    EXPECT_EQ(got, sent);
}

// Only 10 of the 100 bytes asked for ever come. The read must wait out the time-out, allowing 10
// ms of slack below 150 ms, then return those 10 bytes with FT_OK.
TEST_F(OpenBridge, ReadTimeOutReturnsWhatHasArrived) {
    fake.arrive(pattern(10));
    ASSERT_TRUE(waitForQueued(10));
    Bytes got(100);
    DWORD returned = 0;
    const auto start = Clock::now();
    EXPECT_EQ(backend->read(handle, got.data(), 100, &returned), FT_OK);
    const auto waited = Clock::now() - start;
    EXPECT_EQ(returned, 10u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 10), pattern(10));
    EXPECT_GE(waited, std::chrono::milliseconds(readTimeoutMs - 10));
    EXPECT_LT(waited, std::chrono::milliseconds(readTimeoutMs) + 1s);

    // Asking for the reported count of 0 never waits.
    const auto again = Clock::now();
    EXPECT_EQ(backend->read(handle, got.data(), queued(), &returned), FT_OK);
    EXPECT_EQ(returned, 0u);
    EXPECT_LT(Clock::now() - again, 50ms);
}

TEST_F(OpenBridge, PurgeOfTheReceiveQueueDropsBufferedBytesOnly) {
    struct Case {
        DWORD mask;
        const char* call;
        bool dropsReceived;
    };
    // Each case leaves the queue empty for the next one, because of the drain of queued() and of
    // the three bytes.
    for (const Case& c : {Case{FT_PURGE_RX | FT_PURGE_TX, "flush both", true},
                          Case{FT_PURGE_RX, "flush in", true}, Case{FT_PURGE_TX, "flush out", false}}) {
        SCOPED_TRACE(c.call);
        fake.arrive(pattern(500));
        ASSERT_TRUE(waitForQueued(500));
        EXPECT_EQ(backend->purge(handle, c.mask), FT_OK); // with the reader running
        // The name is what the fake records for the control call the purge makes.
        EXPECT_EQ(fake.calls().back(), c.call);
        EXPECT_EQ(queued(), c.dropsReceived ? 0u : 500u);
        drain(queued());
        // Bytes after the purge still come through.
        fake.arrive({0xFF, 0xAA, 0x0D});
        EXPECT_EQ(drain(3), (Bytes{0xFF, 0xAA, 0x0D}));
    }
    // Purges happen while the reader is running, yet none may reach the fake during a read in
    // flight.
    EXPECT_FALSE(fake.callDuringRead());
}

TEST_F(SmallRing, AFullRingHoldsTheBoardBackAndLosesNothing) {
    // 262144 bytes in 64 chunks of 4096, all given to the fake before any draining.
    const Bytes sent = pattern(4 * capacity);
    std::vector<std::size_t> sizes(sent.size() / 4096, 4096);
    arriveInChunks(sent, sizes);
    std::this_thread::sleep_for(100ms);
    EXPECT_LE(queued(), capacity);
    // The reader stops taking bytes from the bridge once the ring is full, so the rest stays
    // unread in the fake.
    EXPECT_GT(fake.unreadBytes(), 0u); // left with the bridge, not dropped
    EXPECT_EQ(drain(sent.size()), sent);
}

TEST_F(OpenBridge, UnplugEndsAWaitingReadAndFailsEveryCallAfter) {
    // Raised to 5 s, so only the unplug can end the read in well under 1 s.
    ASSERT_EQ(backend->setTimeouts(handle, 5000, 1000), FT_OK);
    fake.arrive(pattern(100));
    ASSERT_TRUE(waitForQueued(100));
    FT_STATUS readStatus = FT_OK;
    Clock::duration waited{};
    std::thread acquisition([&] {
        Bytes buffer(1000);
        DWORD returned = 0;
        const auto start = Clock::now();
        readStatus = backend->read(handle, buffer.data(), 1000, &returned);
        waited = Clock::now() - start;
    });
    std::this_thread::sleep_for(20ms);
    fake.unplug();
    acquisition.join();
    EXPECT_EQ(readStatus, FT_IO_ERROR);
    EXPECT_LT(waited, 1s);

    // Set to 1, so that the checks below show which outputs the failing calls set to 0.
    DWORD rx = 1, tx = 1, events = 1, count = 1;
    unsigned char byte = 0;
    EXPECT_EQ(backend->getStatus(handle, &rx, &tx, &events), FT_IO_ERROR);
    EXPECT_EQ(rx, 0u); // the bytes before the unplug are not offered as a frame
    EXPECT_EQ(backend->read(handle, &byte, 0, &count), FT_IO_ERROR);
    EXPECT_EQ(backend->write(handle, &byte, 1, &count), FT_IO_ERROR);
    EXPECT_EQ(backend->setTimeouts(handle, 1000, 1000), FT_IO_ERROR);
    // Close still succeeds on an unplugged bridge and frees its context.
    EXPECT_EQ(backend->close(std::exchange(handle, nullptr)), FT_OK);
    EXPECT_EQ(fake.contextsAlive(), 0);
}

TEST_F(OpenBridge, CloseWaitsForTheReadInFlightAndEndsAWaitingRead) {
    ASSERT_TRUE(waitForQueued(0)); // starts the reader
    ASSERT_TRUE(fake.waitForReadInFlight(1s));
    FT_STATUS readStatus = FT_OK;
    // The handle is copied into h, because this thread clears handle through std::exchange while
    // the read may still be starting.
    std::thread acquisition([&, h = handle] {
        Bytes buffer(1000);
        DWORD returned = 0;
        readStatus = backend->read(h, buffer.data(), 1000, &returned);
    });
    std::this_thread::sleep_for(20ms);
    const auto start = Clock::now();
    EXPECT_EQ(backend->close(std::exchange(handle, nullptr)), FT_OK);
    // Close may wait for the reader's read in flight, which lasts at most one time-out, plus
    // slack.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(readTimeoutMs) + 500ms);
    acquisition.join();
    // The waiting read ends with FT_INVALID_HANDLE rather than FT_OK or FT_IO_ERROR.
    EXPECT_EQ(readStatus, FT_INVALID_HANDLE);
    EXPECT_FALSE(fake.callDuringRead()); // the context closed only after the read returned
    EXPECT_EQ(fake.contextsAlive(), 0);
}

TEST_F(OpenBridge, CloseIsBoundedWhenAReadHangsPastItsTimeOut) {
    fake.hangReads(true);
    ASSERT_TRUE(waitForQueued(0));
    ASSERT_TRUE(fake.waitForReadInFlight(1s));
    // After the close returns, the old value is still used to check that the handle is now
    // rejected.
    const FT_HANDLE closed = std::exchange(handle, nullptr);
    const auto start = Clock::now();
    EXPECT_EQ(backend->close(closed), FT_OK);
    // The read hangs past its time-out, yet close still returns within about 1.5 s beyond the
    // time-out.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(readTimeoutMs) + 1500ms);
    DWORD rx = 0, tx = 0, events = 0;
    EXPECT_EQ(backend->getStatus(closed, &rx, &tx, &events), FT_INVALID_HANDLE);
    EXPECT_EQ(fake.contextsAlive(), 1); // not closed under the hanging read

    fake.hangReads(false); // the read returns at last: the reader closes the bridge itself
    ASSERT_TRUE(fake.waitForFreed(2s));
    const auto calls = fake.calls();
    // The last three calls show the bridge was reset out of its bit mode before the close and
    // free.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"bitmode 00 00", "close", "free"}));
    EXPECT_FALSE(fake.callDuringRead());
}

// The reader signals the receive event for every arrival and for a vanished bridge, so the
// acquisition loop sleeps between them instead of polling.
TEST_F(OpenBridge, ReceiveEventFollowsArrivalsAndAVanishedBridge) {
    // The event is local, so it is detached at the end before it goes out of scope, ahead of the
    // fixture's close.
    ReceiveEvent event;
    ASSERT_EQ(backend->setEventNotification(handle, FT_EVENT_RXCHAR, &event), FT_OK);
    ASSERT_TRUE(waitForQueued(0)); // starts the reader
    // With nothing arrived, the event must stay unset.
    EXPECT_FALSE(event.waitFor(50ms));
    fake.arrive(pattern(300));
    EXPECT_TRUE(event.waitFor(2s));
    EXPECT_TRUE(waitForQueued(300));
    fake.unplug();
    // The unplug alone must set the event again, with no new bytes.
    EXPECT_TRUE(event.waitFor(2s));
    DWORD rx = 0, tx = 0, events = 0;
    EXPECT_EQ(backend->getStatus(handle, &rx, &tx, &events), FT_IO_ERROR);
    backend->setEventNotification(handle, 0, nullptr);
}

// The bytes are still queued after notification stops, but the event is never set. waitFor(0ms)
// checks it without waiting.
TEST_F(OpenBridge, NoReceiveEventAfterNotificationStops) {
    ReceiveEvent event;
    ASSERT_EQ(backend->setEventNotification(handle, FT_EVENT_RXCHAR, &event), FT_OK);
    ASSERT_TRUE(waitForQueued(0));
    ASSERT_EQ(backend->setEventNotification(handle, 0, nullptr), FT_OK);
    fake.arrive(pattern(10));
    EXPECT_TRUE(waitForQueued(10));
    EXPECT_FALSE(event.waitFor(0ms));
}
