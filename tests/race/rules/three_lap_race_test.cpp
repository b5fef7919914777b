// The three-lap race in the real "timeChallenge" scene (and "bestTimeAttackNew" for the AI cars):
// the player's car carried across the half-way and finish lines.

#include <optional>

#include "engine/audio/audio_source.hpp"
#include "race/rules/lap_complete.hpp"
#include "race/vehicles/car_engine.hpp"
#include "race/vehicles/movement_controls.hpp"
#include "racetest/race_scene_driver.hpp"

namespace {

using racetest::kFrame;

// The race clock as it reads before a frame.
struct Reading {
    int lapCount;
    LapTime lap;
    float raw;
};

class ThreeLapRace : public racetest::RaceSceneTest {
protected:
    engine::GameObject& player() { return object("PlayerCar"); }
    LapComplete& finishLine() { return *object("Lines/FinishLine").getComponent<LapComplete>(); }
    engine::Prefs& prefs() { return e().prefs(); }

    // Carries the player across the finish line and returns the clock's reading at the counted
    // crossing (taken before the frame whose physics step counted it), or none when none counted.
    std::optional<Reading> crossFinish(const std::function<void()>& beforeFrame = {}) {
        std::vector<Reading> readings;
        auto read = [] {
            return Reading{LapComplete::lapdone_Human,
                           {LapTimeManager::MinuteCount, LapTimeManager::SecondCount, LapTimeManager::MilliCount},
                           LapTimeManager::rawTime};
        };
        carryAcross(player(), 0, [&] {
            if (beforeFrame) beforeFrame();
            readings.push_back(read());
        });
        readings.push_back(read());
        for (size_t i = 1; i < readings.size(); ++i)
            if (readings[i].lapCount != readings[i - 1].lapCount) return readings[i - 1];
        return std::nullopt;
    }
    void crossHalfWay() { carryAcross(player(), halfWay()); }

    // One lap: the half-way line, then the finish line `lapSeconds` after the lap began.
    std::optional<Reading> driveLap(double lapSeconds, const std::function<void()>& beforeFinishFrame = {}) {
        double lapStart = e().time().time - LapTimeManager::rawTime;
        crossHalfWay();
        while (e().time().time < lapStart + lapSeconds) e().step(kFrame);
        return crossFinish(beforeFinishFrame);
    }

    void expectStored(const Reading& r) {
        EXPECT_EQ(prefs().getInt("MinSave"), r.lap.minutes);
        EXPECT_EQ(prefs().getInt("SecSave"), r.lap.seconds);
        EXPECT_FLOAT_EQ(prefs().getFloat("MilliSave"), r.lap.tenths);
        EXPECT_FLOAT_EQ(prefs().getFloat("RawTime"), r.raw);
    }
    // Before each frame until the crossing counts: the stored lap equal to the running one.
    std::function<void()> storedLapEqualToClock() {
        return [this, count = LapComplete::lapdone_Human] {
            if (LapComplete::lapdone_Human == count) prefs().setFloat("RawTime", LapTimeManager::rawTime);
        };
    }
    static std::string shown(const Reading& r) { return resultForm(r.lap.minutes, r.lap.seconds, r.lap.tenths); }

    const std::string bestLap = "HUD/BestLap/Time";
    const std::string nothingShown = "00\" 00. 0";
};

TEST_F(ThreeLapRace, CountsThreeLapsStoresEachAndComparesWithTheLapBefore) {
    load("timeChallenge");
    startRace();
    EXPECT_EQ(lapText(bestLap), nothingShown);  // nothing stored yet
    EXPECT_EQ(text("HUD/LapPanel/LapCounter"), "1");
    EXPECT_FALSE(object("Lines/FinishLine").activeSelf());

    // Lap 1, nothing stored: "RawTime" reads 0, so the best lap stays as it is.
    auto lap1 = driveLap(3.0);
    ASSERT_TRUE(lap1);
    EXPECT_GT(lap1->raw, 3.0f);
    EXPECT_LT(lap1->raw, 3.7f);
    EXPECT_EQ(LapComplete::lapdone_Human, 2);
    EXPECT_EQ(text("HUD/LapPanel/LapCounter"), "2");
    EXPECT_EQ(lapText("Menus/RaceEndedPanel/Lap1"), shown(*lap1));
    EXPECT_EQ(lapText(bestLap), nothingShown);
    expectStored(*lap1);
    EXPECT_FALSE(object("Lines/FinishLine").activeSelf());
    EXPECT_TRUE(object("Lines/HalfWayLine").activeSelf());
    EXPECT_LT(LapTimeManager::rawTime, 0.5f);  // zeroed at the crossing
    EXPECT_FALSE(object("Menus/RaceEndedPanel").activeSelf());

    // Lap 2 exactly as fast as the stored lap: shown as the best lap.
    auto lap2 = driveLap(2.0, storedLapEqualToClock());
    ASSERT_TRUE(lap2);
    EXPECT_EQ(text("HUD/LapPanel/LapCounter"), "3");
    EXPECT_EQ(lapText("Menus/RaceEndedPanel/Lap2"), shown(*lap2));
    EXPECT_EQ(lapText(bestLap), shown(*lap2));
    expectStored(*lap2);

    // Lap 3 slower than lap 2: stored, not shown; the race is over.
    auto lap3 = driveLap(2.5);
    ASSERT_TRUE(lap3);
    EXPECT_GT(lap3->raw, lap2->raw);
    EXPECT_EQ(lapText(bestLap), shown(*lap2));
    EXPECT_EQ(lapText("Menus/RaceEndedPanel/Lap3"), shown(*lap3));
    expectStored(*lap3);
    EXPECT_EQ(lapText("Menus/RaceEndedPanel/Lap1"), shown(*lap1));
    EXPECT_EQ(LapComplete::lapdone_Human, 4);
    EXPECT_TRUE(object("Menus/RaceEndedPanel").activeSelf());
}

TEST_F(ThreeLapRace, TheThirdCountedCrossingRunsTheFinishSequence) {
    load("timeChallenge");
    startRace();
    ASSERT_TRUE(driveLap(1.0));
    ASSERT_TRUE(driveLap(1.0));
    auto* controls = player().getComponent<MovementControls>();
    ASSERT_TRUE(controls->enabled());
    EXPECT_TRUE(object("HUD/LapTimer").activeSelf());

    auto last = driveLap(1.0);
    ASSERT_TRUE(last);
    EXPECT_TRUE(object("Menus/RaceEndedPanel").activeSelf());
    EXPECT_EQ(lapText("Menus/RaceEndedPanel/Lap3"), shown(*last));
    EXPECT_EQ(text("HUD/LapPanel/LapCounter"), "3");  // finalLapInt, not 4
    EXPECT_TRUE(object("FinishCam").activeSelf());
    EXPECT_TRUE(finishLine().FinishMusic->isPlaying());
    EXPECT_FALSE(controls->enabled());
    EXPECT_FALSE(player().getComponent<engine::AudioSource>()->enabled());
    EXPECT_TRUE(player().activeSelf());
    EXPECT_FALSE(object("Audio/Music").activeSelf());
    EXPECT_FALSE(object("HUD/ViewButton").activeSelf());
    EXPECT_FALSE(object("HUD/LapTimer").activeSelf());

    // The clock stands: its labels keep their last text.
    const std::string clock = lapText("HUD/LapTimer/Clock");
    frames(30);
    EXPECT_EQ(LapTimeManager::rawTime, 0.0f);
    EXPECT_EQ(lapText("HUD/LapTimer/Clock"), clock);

    // Armed and crossed again after the end: the finish steps run again.
    object("FinishCam").setActive(false);
    object("Menus/RaceEndedPanel").setActive(false);
    ASSERT_TRUE(driveLap(1.0));
    EXPECT_EQ(LapComplete::lapdone_Human, 5);
    EXPECT_TRUE(object("Menus/RaceEndedPanel").activeSelf());
    EXPECT_TRUE(object("FinishCam").activeSelf());
    EXPECT_EQ(text("HUD/LapPanel/LapCounter"), "3");
}

TEST_F(ThreeLapRace, BestLapRuleAtTheFirstCrossing) {
    struct Case {
        const char* name;
        float storedRaw;  // < 0: nothing stored; 0: set equal to the clock at the crossing
        bool shownAsBest;
    };
    const Case cases[] = {
        {"NothingStored", -1, false},
        {"Equal", 0, true},
        {"FasterThanStored", 500, true},
        {"SlowerThanStored", 0.75f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshStore();
        resetClassWideState();
        if (c.storedRaw > 0) {
            prefs().setInt("MinSave", 0);
            prefs().setInt("SecSave", 0);
            prefs().setFloat("MilliSave", 7.5f);
            prefs().setFloat("RawTime", c.storedRaw);
        }
        load("timeChallenge");
        startRace();
        const std::string before = lapText(bestLap);
        EXPECT_EQ(before, c.storedRaw > 0 ? "00\" 00. 7.5" : nothingShown);
        auto lap = c.storedRaw == 0 ? driveLap(1.5, storedLapEqualToClock()) : driveLap(1.5);
        ASSERT_TRUE(lap);
        EXPECT_EQ(lapText(bestLap), c.shownAsBest ? shown(*lap) : before);
        expectStored(*lap);
        EXPECT_EQ(text("HUD/LapPanel/LapCounter"), "2");
    }
}

TEST_F(ThreeLapRace, CrossingBeforeTheHalfWayLineDoesNothing) {
    load("timeChallenge");
    startRace();
    frames(30);
    EXPECT_FALSE(crossFinish());
    EXPECT_EQ(LapComplete::lapdone_Human, 1);
    EXPECT_EQ(text("HUD/LapPanel/LapCounter"), "1");
    EXPECT_FALSE(prefs().hasKey("RawTime"));
    EXPECT_GT(LapTimeManager::rawTime, 1.0f);  // the clock ran on
    EXPECT_EQ(lapText("Menus/RaceEndedPanel/Lap1"), nothingShown);

    // After the half-way line the same crossing counts.
    crossHalfWay();
    EXPECT_TRUE(object("Lines/FinishLine").activeSelf());
    EXPECT_TRUE(crossFinish());
    EXPECT_EQ(text("HUD/LapPanel/LapCounter"), "2");
}

TEST_F(ThreeLapRace, AiCarsDoNotCountOnThePlayersLines) {
    load("bestTimeAttackNew");
    startRace();
    for (const char* name : {"AI_1", "AI_2", "AI_3"}) object(name).getComponent<CarEngine>()->setEnabled(false);
    engine::GameObject& ai = object("AI_1");
    auto& halfWayContacts = object("Lines/HalfWayLine").addComponent<racetest::TagLog>();
    auto& finishContacts = object("Lines/FinishLine").addComponent<racetest::TagLog>();

    carryAcross(ai, halfWay());
    EXPECT_EQ(halfWayContacts.tags, (std::vector<std::string>{"AI_1", "AI1"}));  // the body and its finish sensor
    EXPECT_FALSE(object("Lines/FinishLine").activeSelf());

    crossHalfWay();
    ASSERT_TRUE(object("Lines/FinishLine").activeSelf());
    const float rawBefore = LapTimeManager::rawTime;
    carryAcross(ai, 0);
    EXPECT_EQ(finishContacts.tags, (std::vector<std::string>{"AI_1", "AI1"}));
    EXPECT_EQ(LapComplete::lapdone_Human, 1);
    EXPECT_EQ(text("HUD/LapPanel/LapCounter"), "1");
    EXPECT_TRUE(object("Lines/FinishLine").activeSelf());
    EXPECT_FALSE(prefs().hasKey("RawTime"));
    EXPECT_GT(LapTimeManager::rawTime, rawBefore);

    EXPECT_TRUE(crossFinish());
    EXPECT_EQ(text("HUD/LapPanel/LapCounter"), "2");
}

TEST_F(ThreeLapRace, StoredLapIsShownAtTheNextStart) {
    load("timeChallenge");
    startRace();
    auto lap = driveLap(1.0);
    ASSERT_TRUE(lap);
    startEngine();  // a new run of the program on the same store
    EXPECT_EQ(prefs().getFloat("RawTime"), lap->raw);
    load("timeChallenge");
    frames(1);
    EXPECT_EQ(lapText(bestLap), shown(*lap));
}

TEST_F(ThreeLapRace, LapOverAMinuteStoresItsWholeMinutes) {
    load("timeChallenge");
    startRace();
    auto lap = driveLap(63.0);
    ASSERT_TRUE(lap);
    ASSERT_EQ(lap->lap.minutes, 1);
    EXPECT_EQ(prefs().getInt("MinSave"), 1);
    startEngine();  // the next run shows it as the best lap
    load("timeChallenge");
    frames(1);
    EXPECT_EQ(text(bestLap + "/Minutes"), "01\"");
    EXPECT_EQ(lapText(bestLap), shown(*lap));
}

}  // namespace
