// The in-order hand-over of every frame to a consumer that waits (a script's iterator): the producer
// never waits, and a frame that finds the queue full is counted, never lost silently.
#include "acquisition/FrameQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;

quorin::CapturedFramePtr frameNumber(std::uint64_t sequence) {
    auto frame = std::make_shared<quorin::CapturedFrame>();
    frame->sequence = sequence;
    return frame;
}

TEST(FrameQueue, FramesComeInOrderAndThoseFindingItFullAreCounted) {
    quorin::FrameQueue queue(2);
    EXPECT_EQ(queue.take(0ms).frame, nullptr);
    for (std::uint64_t s = 0; s < 5; ++s)
        queue.push(frameNumber(s));
    auto taken = queue.take(0ms);
    EXPECT_EQ(taken.frame->sequence, 0u);
    EXPECT_EQ(taken.skipped, 3u) << "2, 3 and 4 found no room";
    taken = queue.take(0ms);
    EXPECT_EQ(taken.frame->sequence, 1u);
    EXPECT_EQ(taken.skipped, 0u);
    queue.push(frameNumber(5));
    EXPECT_EQ(queue.take(0ms).frame->sequence, 5u);
    EXPECT_EQ(queue.skippedTotal(), 3u);
}

// A consumer waiting beside a producer on its own thread: it wakes for each frame, and every frame is
// either taken, in order, or counted.
TEST(FrameQueue, AWaitingConsumerGetsEveryFrameOrItsCount) {
    quorin::FrameQueue queue(8);
    constexpr std::uint64_t published = 20000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (std::uint64_t s = 0; s < published; ++s)
            queue.push(frameNumber(s));
        done = true;
    });
    std::uint64_t taken = 0, skipped = 0, last = 0;
    for (;;) {
        const bool finished = done.load();
        auto t = queue.take(10ms);
        skipped += t.skipped;
        if (t.frame) {
            EXPECT_TRUE(taken == 0 || t.frame->sequence > last);
            last = t.frame->sequence;
            ++taken;
        } else if (finished) {
            break;
        }
    }
    producer.join();
    EXPECT_EQ(taken + skipped, published);
    EXPECT_EQ(queue.skippedTotal(), skipped);
}

} // namespace
