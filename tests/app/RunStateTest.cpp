#include "app/WindowState.h"
#include "device/Bounds.h"
#include "runstate/ProcessState.h"
#include "runstate/RunningDataManager.h"
#include "session/BoardSession.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The run state is a view of the station's board: one is there, as the main window makes it.
class RunState : public ::testing::Test {
protected:
    void SetUp() override { setStationBoard(&board); }
    void TearDown() override { setStationBoard(nullptr); }
    quorin::BoardSession board;
};

} // namespace

TEST_F(RunState, OneInstanceStartingWithTheDefaultSaveName) {
    RunningDataManager* first = RunningDataManager::instance();
    EXPECT_EQ(first, RunningDataManager::instance());
    EXPECT_EQ(first->saveName(), QStringLiteral("name"));
    EXPECT_EQ(first->rotationAngle(), 0);
    EXPECT_EQ(first->mirrorOn(), 0);
    EXPECT_FALSE(first->sharedVariable());
    EXPECT_TRUE(acquisitionRunning());
    EXPECT_FALSE(deviceOpen());
    EXPECT_EQ(deviceHandle(), nullptr);
    EXPECT_EQ(displaySize, 600);
}

TEST_F(RunState, SharedVariableSignalsOnlyChangesOfItsLowByte) {
    RunningDataManager* state = RunningDataManager::instance();
    QSignalSpy changed(state, &RunningDataManager::sharedVariableChanged);
    state->setSharedVariable(1);
    state->setSharedVariable(1);
    state->setSharedVariable(0x101); // same low byte
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(state->sharedVariable());

    state->setSharedVariable(0x100); // low byte 0
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(0).toInt(), 0);
    EXPECT_FALSE(state->sharedVariable());

    state->setSharedVariable(7);
    EXPECT_TRUE(state->sharedVariable()); // any non-zero value reads as running
    state->setSharedVariable(0);
}

// The orientation is the station board's capture's: what the run state steps, its frames carry.
TEST_F(RunState, RotationStepsAQuarterTurnAndWrapsToZero) {
    RunningDataManager* state = RunningDataManager::instance();
    ASSERT_EQ(state->rotationAngle(), 0);
    std::vector<int> angles;
    for (int i = 0; i < 5; ++i)
        angles.push_back(state->stepRotation());
    EXPECT_EQ(angles, (std::vector<int>{90, 180, 270, 0, 90}));
    EXPECT_EQ(state->rotationAngle(), 90);
    state->setMirrorOn(1);
    EXPECT_EQ(board.capture().orientation(), (quorin::Orientation{90, true}));
}

// The loop's silence bound: three periods of the slowest timing the board holds, at least a second.
TEST(SilenceBound, FollowsTheLongestFramePeriod) {
    using namespace std::chrono_literals;
    for (const auto& [period, bound] :
         {std::pair{0us, 1000000us}, {111111us, 1000000us}, {500000us, 1500000us}, {2000000us, 6000000us}})
        EXPECT_EQ(quorin::bounds::frameSilenceBound(period), bound) << period.count();
}
