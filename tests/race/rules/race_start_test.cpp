// The start of every race mode, mode after mode in one run of the program.

#include "race/rules/race_modes.hpp"
#include "racetest/race_scene_driver.hpp"

namespace {
// Mode after mode in one run of the program, each start finding the clock as a long race left it.
class RaceStarts : public racetest::RaceSceneTest {};

TEST_F(RaceStarts, CountdownZeroesTheWholeClockInEveryMode) {
    for (const race_modes::RaceMode& mode : race_modes::kAll) {
        SCOPED_TRACE(mode.scene);
        load(mode.scene);
        frames(1);
        LapTimeManager::MinuteCount = 2;
        LapTimeManager::SecondCount = 41;
        LapTimeManager::MilliCount = 7.25f;
        LapTimeManager::rawTime = 161.7f;
        runUntil(racetest::kStartTime);
        ASSERT_TRUE(object("HUD/LapTimer").activeSelf()) << "the start has not come";
        EXPECT_EQ(LapTimeManager::MinuteCount, 0);
        EXPECT_EQ(LapTimeManager::SecondCount, 0);
        EXPECT_EQ(LapTimeManager::MilliCount, 0.0f);
        EXPECT_EQ(LapTimeManager::rawTime, 0.0f);
        frames(30);  // and the race runs on from there
    }
}

}  // namespace
