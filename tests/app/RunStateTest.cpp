#include "app/WindowState.h"
#include "runstate/FramePeriod.h"
#include "runstate/IntegrationTime.h"
#include "runstate/ProcessState.h"
#include "runstate/RunningDataManager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(RunState, OneInstanceStartingWithTheDefaultSaveName) {
    RunningDataManager* first = RunningDataManager::instance();
    EXPECT_EQ(first, RunningDataManager::instance());
    EXPECT_EQ(first->saveName(), QStringLiteral("name"));
    EXPECT_EQ(first->rotationAngle(), 0);
    EXPECT_EQ(first->mirrorOn(), 0);
    EXPECT_FALSE(first->sharedVariable());
    EXPECT_TRUE(acquisitionRunning.load());
    EXPECT_EQ(displaySize, 600);
}

TEST(RunState, SharedVariableSignalsOnlyChangesOfItsLowByte) {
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

TEST(RunState, RotationStepsAQuarterTurnAndWrapsToZero) {
    RunningDataManager* state = RunningDataManager::instance();
    ASSERT_EQ(state->rotationAngle(), 0);
    std::vector<int> angles;
    for (int i = 0; i < 5; ++i)
        angles.push_back(state->stepRotation());
    EXPECT_EQ(angles, (std::vector<int>{90, 180, 270, 0, 90}));
    EXPECT_EQ(state->rotationAngle(), 90);
}

// The loop's silence bound: three periods of the slowest timing the board was given, at least a second.
TEST(RunState, SilenceBoundFollowsTheLongestFramePeriodGiven) {
    using namespace std::chrono_literals;
    struct Case {
        std::int32_t goaTicks, scanTicks; // total periods, 0.1 µs
        std::chrono::microseconds bound;
    };
    for (const Case& c : {Case{0, 0, 1s}, Case{0, 1'111'111, 1s}, Case{0, 20'000'000, 6s},
                          Case{20'000'000, 1'111'111, 6s}, Case{5'000'000, -3, 1500ms}}) {
        quorin::noteFramePeriod(quorin::BoardMode::Goa, c.goaTicks);
        quorin::noteFramePeriod(quorin::BoardMode::Scan, c.scanTicks);
        EXPECT_EQ(quorin::frameSilenceBound(), c.bound) << c.goaTicks << " " << c.scanTicks;
    }
    quorin::noteFramePeriod(quorin::BoardMode::Goa, 0);
    quorin::noteFramePeriod(quorin::BoardMode::Scan, 0);
}

// The integration time the published frames are scaled with: the last one given, and the default
// before any and in place of one that gives no current.
TEST(RunState, IntegrationTimeInForceIsTheLastGivenOrTheDefault) {
    EXPECT_EQ(quorin::integrationTimeInForce(), 180);
    for (const auto& [given, inForce] :
         {std::pair{166, 166}, {4000, 4000}, {0, 180}, {250, 250}, {-5, 180}}) {
        quorin::noteIntegrationTime(given);
        EXPECT_EQ(quorin::integrationTimeInForce(), inForce) << given;
    }
}
