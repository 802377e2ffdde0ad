// The board session on simulated boards: what opening learns, what a capture refuses, and two boards
// capturing side by side in one process.
#include "session/BoardSession.h"
#include "sim/SimulatedBoard.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace quorin {
namespace {

using namespace std::chrono_literals;

constexpr const char* secondSerial = "QS2024A002";

class BoardSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend = sim::installSimulatedBackend({sim::defaultSerial, secondSerial});
        for (std::size_t i = 0; i < backend->boardCount(); ++i)
            backend->board(i)->setUnlimitedPace(true);
    }
    void TearDown() override { driver::installBackend(nullptr); }

    sim::SimulatedBoard& board(std::size_t index = 0) { return *backend->board(index); }

    static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }

    std::shared_ptr<sim::SimulatedBackend> backend;
};

TEST_F(BoardSessionTest, OpeningLearnsWhatTheBoardHolds) {
    {
        BoardSession configurer; // another program left the board at 10nA, Type B
        ASSERT_EQ(configurer.open(sim::defaultSerial), Opening::Opened);
        ASSERT_EQ(configurer.applyRange(3), Applied::Done);
        ASSERT_EQ(configurer.applyChip(ChipType::TypeB), Applied::Done);
    }
    BoardSession session;
    EXPECT_EQ(session.open("QS2024A999"), Opening::CannotOpen);
    EXPECT_FALSE(session.isOpen());
    ASSERT_EQ(session.open(sim::defaultSerial), Opening::Opened);
    EXPECT_TRUE(session.state().integrationTimeKnown());
    EXPECT_EQ(session.conversion(), (Conversion{4, 400}));
    EXPECT_EQ(session.state().currentRangeName(), "10nA");
    EXPECT_EQ(session.state().chipTypeName(), "Type B");
    EXPECT_TRUE(session.state().given().empty()) << "nothing was given by this session";
}

// While the capture owns the link no setting reaches the board; once it stopped they do, and the next
// capture's frames carry the new conversion.
TEST_F(BoardSessionTest, ACaptureRefusesSettingsAndItsFramesCarryItsConversion) {
    BoardSession session;
    ASSERT_EQ(session.open(sim::defaultSerial), Opening::Opened);
    ASSERT_TRUE(session.startCapture());
    ASSERT_TRUE(waitFor([&] { return session.capture().publishedFrames().newest() != nullptr; }));
    board().clearWriteLog();
    EXPECT_EQ(session.applyRange(3), Applied::CaptureRunning);
    EXPECT_EQ(session.readBack().outcome, ReadBackOutcome::NoReply);
    EXPECT_EQ(session.capture().publishedFrames().newest()->conversion, (Conversion{25, 166}));
    ASSERT_TRUE(session.stopCapture());
    for (const sim::HostWrite& write : board().writeLog())
        EXPECT_TRUE(write.bytes.size() == 6 && write.bytes[2] <= 0x01) << "only block requests and apply";

    ASSERT_EQ(session.applyRange(3), Applied::Done);
    EXPECT_EQ(board().int0Ticks(), 400u * 40);
    ASSERT_TRUE(session.startCapture());
    ASSERT_TRUE(waitFor([&] {
        const CapturedFramePtr frame = session.capture().publishedFrames().newest();
        return frame && frame->conversion == Conversion{4, 400};
    }));
}

// Nothing about a capture is process-wide: two boards capture at once, each at its own range, and
// stopping one leaves the other running.
TEST_F(BoardSessionTest, TwoBoardsCaptureAtOnce) {
    BoardSession first, second;
    ASSERT_EQ(first.open(sim::defaultSerial), Opening::Opened);
    ASSERT_EQ(second.open(secondSerial), Opening::Opened);
    ASSERT_EQ(second.applyRange(3), Applied::Done);
    ASSERT_TRUE(first.startCapture());
    ASSERT_TRUE(second.startCapture());
    const auto frames = [](BoardSession& session) { return session.capture().framesReceived(); };
    ASSERT_TRUE(waitFor([&] { return frames(first) >= 3 && frames(second) >= 3; }));
    EXPECT_EQ(first.capture().publishedFrames().newest()->conversion, (Conversion{25, 166}));
    EXPECT_EQ(second.capture().publishedFrames().newest()->conversion, (Conversion{4, 400}));

    ASSERT_TRUE(first.stopCapture());
    EXPECT_FALSE(first.captureRunning());
    EXPECT_TRUE(second.captureRunning());
    EXPECT_TRUE(second.capture().loopWanted());
    const std::uint64_t seen = frames(second);
    EXPECT_TRUE(waitFor([&] { return frames(second) >= seen + 3; })) << "the other capture goes on";
    ASSERT_TRUE(second.stopCapture());
}

// A board lost and plugged back comes back with what it was given, and the session learns what it
// reads back.
TEST_F(BoardSessionTest, ARestoredBoardIsGivenWhatItHadAndReadBack) {
    BoardSession session;
    ASSERT_EQ(session.open(sim::defaultSerial), Opening::Opened);
    ASSERT_EQ(session.applyRange(4), Applied::Done);
    board().unplug();
    session.close();
    EXPECT_FALSE(session.restore().back);
    board().plugBack(sim::Comeback::PowerOnDefaults);
    const Restoration back = session.restore();
    ASSERT_TRUE(back.restored());
    EXPECT_EQ(board().int0Ticks(), 4000u * 40);
    EXPECT_EQ(session.conversion(), (Conversion{4, 4000}));
}

} // namespace
} // namespace quorin
