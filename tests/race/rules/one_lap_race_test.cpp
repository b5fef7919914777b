// The one-lap race in the real "bestTimeAttack" scene: the player's finish line, the AI cars'
// own finish lines with real and made-up finishing times, and the half-lap triggers.

#include <fmt/format.h>

#include <functional>
#include <set>
#include <vector>

#include "race/rules/one_lap_race.hpp"
#include "race/vehicles/car_engine.hpp"
#include "race/vehicles/movement_controls.hpp"
#include "racetest/race_scene_driver.hpp"

namespace {

constexpr const char* kAiCars[] = {"AI_1", "AI_2", "AI_3"};

struct AiLine {
    const char* line;  // object path
    const char* row;   // results row
    float low, high;   // made-up time interval
};
const AiLine kAiLines[] = {
    {"Lines/AIFinishLines/AI1FinishLine", "Menus/RaceEndedPanel/AI_1", 84.26f, 94.26f},
    {"Lines/AIFinishLines/AI2FinishLine", "Menus/RaceEndedPanel/AI_2", 82.36f, 91.46f},
    {"Lines/AIFinishLines/AI3FinishLine", "Menus/RaceEndedPanel/AI_3", 80.11f, 90.05f},
};

// A made-up time as the results panel shows it: a time span rounded to whole milliseconds.
std::string madeUpForm(float seconds) {
    const auto ms = static_cast<long long>(static_cast<double>(seconds) * 1000.0 + 0.5);
    return fmt::format("{:02}\" {:02}. {:02}", ms / 60000, (ms / 1000) % 60, ms % 1000);
}

TEST(MadeUpTimeForm, MillisecondsWithAtLeastTwoDigits) {
    EXPECT_EQ(madeUpForm(84.26f), "01\" 24. 260");
    EXPECT_EQ(madeUpForm(84.005f), "01\" 24. 05");
    EXPECT_EQ(madeUpForm(90.0f), "01\" 30. 00");
}

class OneLapRace : public racetest::RaceSceneTest {
protected:
    // Loads the race, seeds the random source and runs to the start with the AI drivers held,
    // so the cars move only when the test carries them.
    void startOneLapRace(uint64_t seed) {
        load("bestTimeAttack");
        e().random().seed(seed);
        startRace();
        for (const char* name : kAiCars) object(name).getComponent<CarEngine>()->setEnabled(false);
    }
    engine::GameObject& player() { return object("PlayerCar"); }
    LapCompleteHuman& finishLine() { return *object("Lines/FinishLine").getComponent<LapCompleteHuman>(); }
    AiFinishLine& aiLine(int i) { return *object(kAiLines[i].line).getComponent<AiFinishLine>(); }
    int counter(int i) {
        const int* counters[] = {&LapCOmpleteAI1::tracker, &LapCompleteAI2::tracker_2, &LapCompleteAI3::tracker_3};
        return *counters[i];
    }
    void armWithPlayer() { carryAcross(player(), halfWay()); }
    std::string realForm(const AiFinishLine& l) { return resultForm(l.mins, l.secs, l.millis); }
};

TEST_F(OneLapRace, AiCarsThatFinishedShowRealTimesTheOthersMadeUpOnes) {
    struct Case {
        const char* name;
        std::set<int> finishers;  // AI cars over their line before the player
        int passes = 1;           // how often each of them crossed it
    };
    // A car that crossed again after its finish still keeps its real time.
    const Case cases[] = {{"NoneFinished", {}},
                          {"SecondFinished", {1}},
                          {"AllFinished", {0, 1, 2}},
                          {"FirstAndThirdFinishedAndCrossedAgain", {0, 2}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetClassWideState();
        constexpr uint64_t kSeed = 20240611;
        startOneLapRace(kSeed);
        armWithPlayer();
        std::string shown[3];
        for (int i : c.finishers) {
            carryAcross(object(kAiCars[i]), 0);
            shown[i] = lapText(kAiLines[i].row);
            for (int pass = 1; pass < c.passes; ++pass) carryAcross(object(kAiCars[i]), 0);
        }
        for (int i = 0; i < 3; ++i) EXPECT_EQ(counter(i), 2 + 2 * i + (c.finishers.count(i) ? c.passes : 0)) << i;
        frames(10);

        carryAcross(player(), 0);
        LapCompleteHuman& human = finishLine();
        EXPECT_EQ(LapCompleteHuman::lapdone_Human, 1);
        EXPECT_TRUE(object("Menus/RaceEndedPanel").activeSelf());
        EXPECT_EQ(text("HUD/LapPanel/LapCounter"), "1");
        EXPECT_EQ(lapText("Menus/RaceEndedPanel/Lap1"), resultForm(human.mins, human.secs, human.millis));

        // The made-up times are drawn in the order of the cars, from the seeded source.
        engine::Random expected(kSeed);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(kAiCars[i]);
            const AiFinishLine& line = aiLine(i);
            if (c.finishers.count(i)) {
                EXPECT_EQ(line.timeExhausted, 0.0f);
                EXPECT_EQ(lapText(kAiLines[i].row), shown[i]);
                if (c.passes == 1) {
                    EXPECT_EQ(lapText(kAiLines[i].row), realForm(line));
                }
                EXPECT_TRUE(logged(i == 0 ? "AI1 just passed" : fmt::format("Ai{} just passed", i + 1)));
                continue;
            }
            EXPECT_EQ(line.timeExhausted, expected.range(kAiLines[i].low, kAiLines[i].high));
            EXPECT_GE(line.timeExhausted, kAiLines[i].low);
            EXPECT_LE(line.timeExhausted, kAiLines[i].high);
            EXPECT_EQ(lapText(kAiLines[i].row), madeUpForm(line.timeExhausted));
            EXPECT_EQ(text(std::string(kAiLines[i].row) + "/Minutes"), "01\"");
        }

        // The finish: the player's car is no longer driven, the AI cars and the half-way line go.
        EXPECT_FALSE(player().getComponent<MovementControls>()->enabled());
        EXPECT_TRUE(object("FinishCam").activeSelf());
        EXPECT_FALSE(object("HUD/LapTimer").activeSelf());
        EXPECT_TRUE(human.FinishMusic->isPlaying());
        for (const char* name : kAiCars) EXPECT_FALSE(object(name).activeSelf()) << name;
        EXPECT_FALSE(object("Lines/HalfWayLine").activeSelf());
        EXPECT_TRUE(object("Lines/FinishLine").activeSelf());  // stays armed
    }
}

TEST_F(OneLapRace, RealFinishShowsTheClockInTenths) {
    startOneLapRace(1);
    armWithPlayer();
    LapTimeManager::MinuteCount = 1;
    LapTimeManager::SecondCount = 5;
    LapTimeManager::MilliCount = 3.5f;
    LapTimeManager::rawTime = 65.35f;
    // Held for the crossing: the clock's object is off while the car is carried over the line.
    object("HUD/LapTimer").setActive(false);
    carryAcross(object("AI_1"), 0);
    EXPECT_EQ(lapText("Menus/RaceEndedPanel/AI_1"), "01\" 05. 3.5");
    EXPECT_EQ(timesLogged("AI1 just passed"), 1);  // the sensor counts, the car body does not

    LapTimeManager::MinuteCount = 12;
    LapTimeManager::SecondCount = 34;
    LapTimeManager::MilliCount = 0;
    carryAcross(player(), 0);
    EXPECT_EQ(lapText("Menus/RaceEndedPanel/Lap1"), "12\" 34. 0");
    EXPECT_EQ(lapText("Menus/RaceEndedPanel/AI_1"), "01\" 05. 3.5");  // real time, not made up
    EXPECT_EQ(aiLine(0).timeExhausted, 0.0f);
}

TEST_F(OneLapRace, AiFinishLinesCountOnlyTheirOwnTagOnceArmed) {
    startOneLapRace(2);
    // Not armed yet: the AI lines are off.
    for (const AiLine& l : kAiLines) EXPECT_FALSE(object(l.line).activeSelf());
    carryAcross(object("AI_1"), 0);
    EXPECT_EQ(LapCOmpleteAI1::tracker, 2);
    EXPECT_FALSE(logged("AI1 just passed"));

    armWithPlayer();
    for (const AiLine& l : kAiLines) EXPECT_TRUE(object(l.line).activeSelf());

    // The car tag "AI_1" is not the finish-line tag "AI1".
    object("AI_1/FinishSensor").setActive(false);
    carryAcross(object("AI_1"), 0);
    EXPECT_EQ(LapCOmpleteAI1::tracker, 2);
    EXPECT_EQ(lapText(kAiLines[0].row), "00\" 00. 0");

    // The second car counts on its own line only; a later pass shows nothing new.
    carryAcross(object("AI_2"), 0);
    EXPECT_EQ(LapCompleteAI2::tracker_2, 5);
    EXPECT_EQ(LapCOmpleteAI1::tracker, 2);
    EXPECT_EQ(LapCompleteAI3::tracker_3, 6);
    const std::string firstPass = lapText(kAiLines[1].row);
    EXPECT_EQ(firstPass, realForm(aiLine(1)));
    frames(40);
    carryAcross(object("AI_2"), 0);
    EXPECT_EQ(LapCompleteAI2::tracker_2, 6);
    EXPECT_EQ(LapCompleteHuman::AI2Tracker, 6);
    EXPECT_EQ(lapText(kAiLines[1].row), firstPass);
    EXPECT_EQ(timesLogged("Ai2 just passed"), 2);
}

TEST_F(OneLapRace, HalfLapTriggersArmTheAiFinishLines) {
    startOneLapRace(3);
    EXPECT_TRUE(object("Lines/AI3HalfLapMarker").activeSelf());

    // The third car's half-lap line arms the second car's finish line; other tags do nothing.
    carryAcross(object("AI_1"), track.atFraction(0.6f));
    EXPECT_TRUE(object("Lines/AI3HalfLapMarker").activeSelf());
    EXPECT_FALSE(object(kAiLines[1].line).activeSelf());
    carryAcross(object("AI_3"), track.atFraction(0.6f));
    EXPECT_FALSE(object("Lines/AI3HalfLapMarker").activeSelf());
    EXPECT_TRUE(object(kAiLines[1].line).activeSelf());
    EXPECT_FALSE(object(kAiLines[0].line).activeSelf());

    // The shared half-lap line arms all three at any contact.
    carryAcross(object("AI_1"), track.atFraction(0.55f));
    for (const AiLine& l : kAiLines) EXPECT_TRUE(object(l.line).activeSelf());
    EXPECT_FALSE(object("Lines/FinishLine").activeSelf());  // the player's line waits for the player
}

TEST_F(OneLapRace, TheFinishLineLooksUpTheActiveAiFinishLinesEveryFrame) {
    startOneLapRace(5);
    armWithPlayer();
    frames(1);
    LapCompleteHuman& human = finishLine();
    auto found = [&] {
        return std::vector<const void*>{human.lapCOmpleteforAI1, human.lapCompleteforAI2, human.lapCompleteforAI3};
    };
    const std::vector<const void*> lines{&aiLine(0), &aiLine(1), &aiLine(2)};
    EXPECT_EQ(found(), lines);
    object(kAiLines[1].line).setActive(false);
    frames(1);
    EXPECT_EQ(found(), (std::vector<const void*>{lines[0], nullptr, lines[2]}));
    object("Lines/AIFinishLines").setActive(false);
    frames(1);
    EXPECT_EQ(found(), (std::vector<const void*>{nullptr, nullptr, nullptr}));
    object("Lines/AIFinishLines").setActive(true);
    object(kAiLines[1].line).setActive(true);
    frames(1);
    EXPECT_EQ(found(), lines);
}

TEST_F(OneLapRace, SecondRaceInTheSameRunEndsAtItsFinishLine) {
    startOneLapRace(4);
    armWithPlayer();
    carryAcross(object("AI_1"), 0);
    carryAcross(player(), 0);
    ASSERT_TRUE(object("Menus/RaceEndedPanel").activeSelf());
    const std::string firstLap = lapText("Menus/RaceEndedPanel/Lap1");

    // A second crossing of the same race does nothing.
    carryAcross(player(), 0);
    EXPECT_EQ(LapCompleteHuman::lapdone_Human, 2);
    EXPECT_EQ(lapText("Menus/RaceEndedPanel/Lap1"), firstLap);

    // The next race starts from the counters' start values.
    startOneLapRace(5);
    EXPECT_EQ(LapCompleteHuman::lapdone_Human, 0);
    EXPECT_EQ(LapCOmpleteAI1::tracker, 2);
    EXPECT_FALSE(object("Menus/RaceEndedPanel").activeSelf());
    armWithPlayer();
    frames(30);
    carryAcross(player(), 0);
    EXPECT_EQ(LapCompleteHuman::lapdone_Human, 1);
    EXPECT_TRUE(object("Menus/RaceEndedPanel").activeSelf());
    EXPECT_EQ(text("HUD/LapPanel/LapCounter"), "1");
    EXPECT_FALSE(player().getComponent<MovementControls>()->enabled());
    // The first car finished in the first race only: this time its time is made up.
    EXPECT_GT(aiLine(0).timeExhausted, 0.0f);
    EXPECT_EQ(lapText(kAiLines[0].row), madeUpForm(aiLine(0).timeExhausted));
}

TEST_F(OneLapRace, RealTimesShowTheTenthsToSevenSignificantDigits) {
    struct Case {
        float tenths;
        const char* shown;
    };
    const Case cases[] = {
        {3.14159274f, "3.141593"}, {2.71828175f, "2.718282"}, {4.53f, "4.53"}, {0.5f, "0.5"}, {0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        resetClassWideState();
        startOneLapRace(1);
        armWithPlayer();
        object("HUD/LapTimer").setActive(false);  // the clock holds the reading over both crossings
        LapTimeManager::MinuteCount = 1;
        LapTimeManager::SecondCount = 2;
        LapTimeManager::MilliCount = c.tenths;
        carryAcross(object("AI_1"), 0);
        carryAcross(player(), 0);
        const std::string expected = std::string("01\" 02. ") + c.shown;
        EXPECT_EQ(lapText("Menus/RaceEndedPanel/AI_1"), expected);
        EXPECT_EQ(lapText("Menus/RaceEndedPanel/Lap1"), expected);
    }
}

// A seed under which the first AI car's first made-up time, drawn from its interval, has a
// whole-millisecond span that `wanted` accepts.
uint64_t seedDrawing(const std::function<bool(long long)>& wanted) {
    for (uint64_t seed = 1; seed < 2'000'000; ++seed) {
        const float t = engine::Random(seed).range(kAiLines[0].low, kAiLines[0].high);
        if (wanted(static_cast<long long>(static_cast<double>(t) * 1000.0 + 0.5))) return seed;
    }
    ADD_FAILURE() << "no seed found";
    return 0;
}

TEST_F(OneLapRace, MadeUpTimesShowWholeMillisecondsWithAtLeastTwoDigits) {
    struct Case {
        const char* name;
        std::function<bool(long long)> span;  // milliseconds
        const char* minutes;
        const char* seconds;  // empty: any
        const char* millis;
    };
    const Case cases[] = {
        {"LowestEnd", [](long long ms) { return ms == 84260; }, "01\"", "24.", "260"},
        {"FiveMilliseconds", [](long long ms) { return ms % 1000 == 5; }, "01\"", "", "05"},
        {"FortyMilliseconds", [](long long ms) { return ms % 1000 == 40; }, "01\"", "", "40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetClassWideState();
        startOneLapRace(seedDrawing(c.span));
        armWithPlayer();
        carryAcross(player(), 0);
        const std::string row = kAiLines[0].row;
        EXPECT_EQ(text(row + "/Minutes"), c.minutes);
        if (*c.seconds) {
            EXPECT_EQ(text(row + "/Seconds"), c.seconds);
        }
        EXPECT_EQ(text(row + "/Millis"), c.millis);
    }
}

}  // namespace
