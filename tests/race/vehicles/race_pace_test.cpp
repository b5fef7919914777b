// The one-lap race driven by a clean keyboard driver (steering and throttle only -1, 0 or 1, the
// keyboard's own axes) at each difficulty: how many computer cars it beats, and that the cars'
// real finishing times are believable next to the made-up ones.

#include <gtest/gtest.h>

#include <string>

#include "race/rules/one_lap_race.hpp"
#include "race/vehicles/car_engine.hpp"
#include "race/vehicles/car_recovery.hpp"
#include "race/vehicles/difficulty.hpp"
#include "racetest/keyboard_driver.hpp"
#include "racetest/race_scene_driver.hpp"

namespace {

using difficulty::Level;

class RacePace : public racetest::RaceSceneTest {
protected:
    // Drives the player to the finish; the game time from GO to the player's finish, or -1.
    double racePlayer() {
        racetest::KeyboardDriver keys{&track};
        engine::GameObject& car = object("PlayerCar");
        runUntil(racetest::kStartTime);
        for (int frame = 0; frame < 60 * 200; ++frame) {
            keys.drive(e(), car);
            e().step(racetest::kFrame);
            if (LapCompleteHuman::lapdone_Human > 0) return e().time().time - sceneStart - racetest::kStartTime;
        }
        return -1;
    }
    int aiFinished() {
        int n = 0;
        if (e().findObjectOfType<LapCOmpleteAI1>()->finished()) ++n;
        if (e().findObjectOfType<LapCompleteAI2>()->finished()) ++n;
        if (e().findObjectOfType<LapCompleteAI3>()->finished()) ++n;
        return n;
    }
    int aiRecoveries() {
        int n = 0;
        for (const char* car : {"AI_1", "AI_2", "AI_3"}) n += object(car).getComponent<CarRecovery>()->recoveries();
        return n;
    }
};

TEST_F(RacePace, AKeyboardDriverBeatsAllCarsAtEasyTwoAtNormalAndNotAllAtHard) {
    struct Case {
        Level level;
        int leastAhead;  // computer cars that finish before the player, at least
        int mostAhead;   // and at most
    };
    for (const Case& c : {Case{Level::Easy, 0, 0}, Case{Level::Normal, 0, 1}, Case{Level::Hard, 1, 3}}) {
        freshStore();
        difficulty::set(e(), c.level);
        load("bestTimeAttack");
        const double finish = racePlayer();
        ASSERT_GT(finish, 0) << difficulty::name(c.level);
        const int ahead = aiFinished();
        const std::string level(difficulty::name(c.level));
        RecordProperty(level + "_player_seconds", std::to_string(finish));
        const AiFinishLine* lines[] = {e().findObjectOfType<LapCOmpleteAI1>(), e().findObjectOfType<LapCompleteAI2>(),
                                       e().findObjectOfType<LapCompleteAI3>()};
        for (size_t i = 0; i < 3; ++i)
            if (lines[i]->finished())
                RecordProperty(level + "_driver" + std::to_string(i + 1) + "_seconds",
                               std::to_string(static_cast<double>(lines[i]->mins * 60 + lines[i]->secs) +
                                              lines[i]->millis / 10.0));
        EXPECT_LE(ahead, c.mostAhead) << difficulty::name(c.level) << ": player " << finish << " s";
        EXPECT_GE(ahead, c.leastAhead) << difficulty::name(c.level) << ": player " << finish << " s";
        EXPECT_EQ(object("PlayerCar").getComponent<CarRecovery>()->recoveries(), 0) << "a clean lap";
        EXPECT_EQ(aiRecoveries(), 0) << difficulty::name(c.level) << ": the computer cars drive clean laps";
    }
}

// Alone on the circuit, each computer car's real finishing time lies in its made-up interval.
TEST_F(RacePace, ComputerCarsFinishInsideTheirMadeUpIntervalsAtNormal) {
    load("bestTimeAttack");
    runUntil(racetest::kStartTime);
    object("PlayerCar").setActive(false);
    struct Line {
        AiFinishLine* line;
        const AiFinishLineRule* rule;
        double at = -1;
    };
    Line lines[] = {
        {object("Lines/AIFinishLines/AI1FinishLine").getComponent<LapCOmpleteAI1>(), &LapCOmpleteAI1::rule},
        {object("Lines/AIFinishLines/AI2FinishLine").getComponent<LapCompleteAI2>(), &LapCompleteAI2::rule},
        {object("Lines/AIFinishLines/AI3FinishLine").getComponent<LapCompleteAI3>(), &LapCompleteAI3::rule}};
    // The cars' own half-lap line arms their finish lines.
    for (int frame = 0; frame < 60 * 120; ++frame) {
        e().step(racetest::kFrame);
        for (Line& l : lines)
            if (l.at < 0 && l.line->finished()) l.at = e().time().time - sceneStart - racetest::kStartTime;
    }
    for (const Line& l : lines) {
        EXPECT_GE(l.at, l.rule->madeUpLow - 2) << l.rule->tag;
        EXPECT_LE(l.at, l.rule->madeUpHigh + 2) << l.rule->tag;
    }
}

}  // namespace

namespace {

using difficulty::Level;

class Difficulty : public racetest::RaceSceneTest {};

// The stored level (under "Difficulty"), a run's override over it, and the computer drivers'
// speed limits it scales.
TEST_F(Difficulty, ScalesTheComputerDriversSpeedLimits) {
    EXPECT_EQ(difficulty::get(e()), Level::Normal) << "nothing stored";
    e().prefs().setString(difficulty::kPrefsKey, "fast");
    EXPECT_EQ(difficulty::get(e()), Level::Normal) << "an unknown name";
    load("bestTimeAttack");
    const float normal = object("AI_3").getComponent<CarEngine>()->mAISpeed;
    EXPECT_LT(object("AI_1").getComponent<CarEngine>()->mAISpeed, normal) << "the third car is the fastest";
    for (Level level : {Level::Easy, Level::Hard}) {
        difficulty::set(e(), level);
        EXPECT_EQ(e().prefs().getString("Difficulty"), difficulty::name(level));
        load("bestTimeAttack");
        const CarEngine& ai = *object("AI_3").getComponent<CarEngine>();
        EXPECT_FLOAT_EQ(ai.mAISpeed, normal * difficulty::paceFactor(level)) << difficulty::name(level);
        EXPECT_EQ(level == Level::Easy, ai.mAISpeed < normal);
    }
    difficulty::overrideForRun(e(), Level::Easy);
    EXPECT_EQ(difficulty::get(e()), Level::Easy);
    EXPECT_EQ(e().prefs().getString("Difficulty"), "hard") << "the stored level stays";
    EXPECT_EQ(difficulty::parse("normal"), Level::Normal);
    EXPECT_EQ(difficulty::parse("Normal"), std::nullopt);
}

}  // namespace
