/*
 * Tests LatestFrame, which keeps only the most recently published frame. take hands that frame
 * over once, together with the number of frames published since the previous take that were
 * replaced before being taken. newest keeps returning the last frame for a snapshot. reset drops
 * the pending frame and zeroes the skipped total but leaves newest alone.
 */
#include "acquisition/LatestFrame.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

quorin::CapturedFramePtr frameNumber(std::uint64_t sequence) {
    auto frame = std::make_shared<quorin::CapturedFrame>();
    frame->sequence = sequence;
    return frame;
}

TEST(LatestFrame, TheConsumerGetsTheNewestFrameAndTheCountOfThoseItMissed) {
    quorin::LatestFrame latest;
    EXPECT_EQ(latest.take().frame, nullptr);
    EXPECT_EQ(latest.newest(), nullptr);

    for (std::uint64_t s = 0; s < 3; ++s)
        latest.publish(frameNumber(s));
    auto taken = latest.take();
    ASSERT_NE(taken.frame, nullptr);
    EXPECT_EQ(taken.frame->sequence, 2u);
    EXPECT_EQ(taken.skipped, 2u);

    EXPECT_EQ(latest.take().frame, nullptr) << "a frame is handed over once";
    EXPECT_EQ(latest.newest()->sequence, 2u) << "the newest stays for a snapshot";
    latest.publish(frameNumber(3));
    taken = latest.take();
    EXPECT_EQ(taken.frame->sequence, 3u);
    EXPECT_EQ(taken.skipped, 0u);
    EXPECT_EQ(latest.skippedTotal(), 2u);

    latest.publish(frameNumber(4));
    latest.reset();
    EXPECT_EQ(latest.take().frame, nullptr);
    EXPECT_EQ(latest.newest()->sequence, 4u);
    EXPECT_EQ(latest.skippedTotal(), 0u);
}

// A slow consumer beside a fast producer: every published frame is either taken or counted as
// skipped, and the frames taken come in order.
TEST(LatestFrame, EveryFrameIsTakenOrCountedUnderContention) {
    quorin::LatestFrame latest;
    constexpr std::uint64_t published = 20000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (std::uint64_t s = 0; s < published; ++s)
            latest.publish(frameNumber(s));
        done = true;
    });
    std::uint64_t taken = 0, skipped = 0, last = 0;
    bool first = true;
    // Reading done before take means that one more take follows the producer's last publish, so
    // the final frame is always collected.
    for (bool finished = false; !finished;) {
        finished = done.load();
        auto t = latest.take();
        skipped += t.skipped;
        if (t.frame) {
            EXPECT_TRUE(first || t.frame->sequence > last);
            first = false;
            last = t.frame->sequence;
            ++taken;
        }
    }
    producer.join();
    EXPECT_EQ(taken + skipped, published);
    // Nothing replaces the final frame, so it is always taken, never counted as skipped.
    EXPECT_EQ(last, published - 1);
    EXPECT_EQ(latest.skippedTotal(), skipped);
}

} // namespace
