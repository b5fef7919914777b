// What the head-up display and the results panel add in the real race scenes: the speed, the
// start signal, the player's race position and the one-lap race's placings.

#include <cmath>

#include "race/hud/result_placings.hpp"
#include "race/rules/finish_order.hpp"
#include "race/rules/one_lap_race.hpp"
#include "race/vehicles/car_engine.hpp"
#include "racetest/race_scene_driver.hpp"

namespace {

const char* const kAiCars[] = {"AI_1", "AI_2", "AI_3"};

class Hud : public racetest::RaceSceneTest {
protected:
    // The race at its start with the AI drivers held, so cars move only when the test carries them.
    void startHeld(const char* scene) {
        load(scene);
        startRace();
        for (const char* name : kAiCars)
            if (auto* o = e().find(name)) o->getComponent<CarEngine>()->setEnabled(false);
    }
    // Checkpoint n of the one-lap race: sixteen over the first nine tenths of the lap.
    size_t checkpoint(int n) const { return track.atFraction((static_cast<float>(n) - 0.5f) / 16 * 0.9f); }
    // The results panel's placings, row by row.
    std::vector<std::string> places() {
        std::vector<std::string> p;
        for (const auto* child : object("Menus/RaceEndedPanel").transform().children())
            if (child->gameObject().name() == "Place")
                p.push_back(child->gameObject().getComponent<engine::ui::Text>()->text());
        return p;
    }
};

// The last digit picks the ending, except that 11, 12 and 13 take "th"; 21 and 102 show that the
// exception does not cover every number past ten.
TEST(Placings, OrdinalNames) {
    EXPECT_EQ(placingName(1), "1st");
    EXPECT_EQ(placingName(2), "2nd");
    EXPECT_EQ(placingName(3), "3rd");
    EXPECT_EQ(placingName(4), "4th");
    EXPECT_EQ(placingName(11), "11th");
    EXPECT_EQ(placingName(12), "12th");
    EXPECT_EQ(placingName(13), "13th");
    EXPECT_EQ(placingName(21), "21st");
    EXPECT_EQ(placingName(102), "102nd");
}

TEST_F(Hud, SpeedometerShowsTheCarsSpeedInKilometresPerHour) {
    load("timeChallenge");
    startRace();
    EXPECT_EQ(text("HUD/Speedometer/Speed"), "0");
    e().input().setAxis(engine::InputSource::Script, "Vertical", 1);
    runUntil(racetest::kStartTime + 3);
    // Read without a frame in between, so label and body belong to the same moment. Velocity is in
    // metres per second: 10 would show as 36.
    const auto* body = object("PlayerCar").getComponent<engine::Rigidbody>();
    const long kmh = std::lround(body->velocity().magnitude() * 3.6f);
    EXPECT_GT(kmh, 20);
    EXPECT_EQ(text("HUD/Speedometer/Speed"), std::to_string(kmh));
}

TEST_F(Hud, GoShowsAtTheStartForAMomentOfGameTime) {
    load("timeChallenge");
    runUntil(racetest::kStartTime - 0.1);
    EXPECT_FALSE(visible("HUD/GoSign"));
    runUntil(racetest::kStartTime + 0.1);
    EXPECT_TRUE(visible("HUD/GoSign"));
    EXPECT_EQ(text("HUD/GoSign"), "GO!");
    EXPECT_FALSE(visible("HUD/CountDown"));
    // A pause holds it.
    click("HUD/PauseButton");
    frames(120);
    EXPECT_TRUE(visible("HUD/GoSign"));
    click("Menus/PausePanel/ResumeButton");
    runUntil(racetest::kStartTime + 1.5);
    EXPECT_FALSE(visible("HUD/GoSign"));
}

TEST_F(Hud, PositionFollowsTheCheckpointsPassed) {
    startHeld("bestTimeAttack");
    EXPECT_EQ(text("HUD/PositionPanel/Position"), "1 / 4");
    // Checkpoint 1 lies at 0.5 / 16 x 0.9 = 0.028 of the lap. With one checkpoint against none,
    // AI_2 moves ahead of the player.
    carryAcross(object("AI_2"), checkpoint(1));
    frames(1);
    EXPECT_EQ(text("HUD/PositionPanel/Position"), "2 / 4");
    carryAcross(object("PlayerCar"), checkpoint(1));
    frames(1);
    EXPECT_EQ(text("HUD/PositionPanel/Position"), "2 / 4") << "the driver who got there first stays ahead";
    // Two checkpoints against one: a higher count beats an earlier arrival.
    carryAcross(object("PlayerCar"), checkpoint(2));
    frames(1);
    EXPECT_EQ(text("HUD/PositionPanel/Position"), "1 / 4");
    EXPECT_FALSE(e().find("HUD/PositionPanel") == nullptr);
}

TEST_F(Hud, TheTimeChallengeHasNoPosition) {
    load("timeChallenge");
    EXPECT_EQ(e().find("HUD/PositionPanel"), nullptr);
    EXPECT_EQ(e().find("Menus/RaceEndedPanel/Winner"), nullptr);
}

TEST_F(Hud, TheOneLapResultsPlaceEveryRowAndNameTheWinner) {
    startHeld("bestTimeAttack");
    // Passing half way switches the finish lines on; without it the crossings below would not
    // count.
    carryAcross(object("PlayerCar"), halfWay());
    carryAcross(object("AI_2"), 0);  // the second AI car finishes first, for real
    // Puts time between the two finishes, so AI_2's real time is the shorter one.
    frames(30);
    carryAcross(object("PlayerCar"), 0);
    frames(1);
    ASSERT_TRUE(visible("Menus/RaceEndedPanel"));
    const auto& line1 = *object("Lines/AIFinishLines/AI1FinishLine").getComponent<AiFinishLine>();
    const auto& line3 = *object("Lines/AIFinishLines/AI3FinishLine").getComponent<AiFinishLine>();
    // Above 0 means the time was made up, as for the two cars that did not cross their line.
    // AI_2's line is left out since its time is real.
    ASSERT_GT(line1.timeExhausted, 0);
    ASSERT_GT(line3.timeExhausted, 0);
    // The made-up times are random, so which of the two is third is read from them instead of
    // being fixed here.
    const bool firstBeforeThird = line1.timeExhausted < line3.timeExhausted;

    std::vector<std::string> places;
    // The "Place" labels are met in the order player, AI_1, AI_2, AI_3, and the indices below
    // depend on that order.
    for (const auto* c : object("Menus/RaceEndedPanel").transform().children())
        if (c->gameObject().name() == "Place")
            places.push_back(c->gameObject().getComponent<engine::ui::Text>()->text());
    // Stops the test here on a wrong count, before the indexing below could run past the end.
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(places[0], "2nd");  // the player
    EXPECT_EQ(places[1], firstBeforeThird ? "3rd" : "4th");
    EXPECT_EQ(places[2], "1st");
    EXPECT_EQ(places[3], firstBeforeThird ? "4th" : "3rd");
    EXPECT_EQ(text("Menus/RaceEndedPanel/Winner"), "Winner: Driver 2");
    EXPECT_EQ(text("HUD/PositionPanel/Position"), "2 / 4") << "the final placing stands";
}

// The Grand Prix's placings: the order in which the cars crossed the line on their third lap,
// then the cars still racing by their laps and last waypoint. Each case drives the cars' laps in
// its order; a car listed with fewer than three laps is still racing when the player finishes.
TEST_F(Hud, TheGrandPrixResultsRankByTheOrderOfFinishing) {
    struct Lap {
        const char* car;
        int waypoint = 0;  // after its last counted lap, the last waypoint passed (0: none)
    };
    struct Case {
        const char* name;
        std::vector<const char*> laps;      // one entry per counted lap, in the order driven
        std::vector<Lap> after;             // waypoints passed after that
        std::vector<std::string> expected;  // You, Driver 1, Driver 2, Driver 3
        std::string winner;
    };
    const Case cases[] = {
        {"a driver first, the player second, two still racing",
         {"AI_2", "AI_2", "AI_2", "AI_1", "AI_1", "AI_3", "AI_3", "PlayerCar", "PlayerCar", "PlayerCar"},
         {{"AI_3", 5}, {"AI_1", 3}},
         {"2nd", "4th", "1st", "3rd"},
         "Winner: Driver 2"},
        {"the player last over the line is never the winner",
         {"AI_3", "AI_3", "AI_3", "AI_1", "AI_1", "AI_1", "AI_2", "AI_2", "AI_2", "PlayerCar", "PlayerCar",
          "PlayerCar"},
         {},
         {"4th", "2nd", "3rd", "1st"},
         "Winner: Driver 3"},
        {"a car that has not finished ranks last, whatever it passed",
         {"AI_1", "AI_1", "PlayerCar", "PlayerCar", "PlayerCar"},
         {{"AI_1", 7}, {"AI_2", 2}},
         {"1st", "2nd", "3rd", "4th"},
         "Winner: You"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetClassWideState();
        startHeld("bestTimeAttackNew");
        for (const char* car : c.laps) {
            carryAcross(object(car), halfWay());
            carryAcross(object(car), 0);
        }
        for (const Lap& l : c.after)
            carryAcross(object(l.car), track.atFraction((static_cast<float>(l.waypoint) - 0.75f) / 7));
        frames(1);
        ASSERT_TRUE(visible("Menus/RaceEndedPanel"));
        EXPECT_EQ(places(), c.expected);
        EXPECT_EQ(text("Menus/RaceEndedPanel/Winner"), c.winner);
        EXPECT_EQ(text("HUD/PositionPanel/Position"), c.expected[0].substr(0, 1) + " / 4")
            << "the final placing stands";
    }
}

// A driver who finishes after the player takes the next place, ahead of the cars still racing.
TEST_F(Hud, AGrandPrixDriverFinishingAfterThePlayerMovesUp) {
    startHeld("bestTimeAttackNew");
    for (int lap = 0; lap < 3; ++lap) {
        carryAcross(object("PlayerCar"), halfWay());
        carryAcross(object("PlayerCar"), 0);
    }
    for (const char* car : {"AI_3", "AI_3", "AI_2", "AI_2"}) {
        carryAcross(object(car), halfWay());
        carryAcross(object(car), 0);
    }
    carryAcross(object("AI_2"), 0);  // not past the half-way line again: no lap
    frames(1);
    ASSERT_TRUE(visible("Menus/RaceEndedPanel"));
    EXPECT_EQ(text("Menus/RaceEndedPanel/Winner"), "Winner: You");
    EXPECT_EQ(places(), (std::vector<std::string>{"1st", "4th", "3rd", "2nd"}))
        << "two laps each: the third driver got there first";
    carryAcross(object("AI_2"), halfWay());
    carryAcross(object("AI_2"), 0);
    frames(1);
    EXPECT_EQ(places(), (std::vector<std::string>{"1st", "4th", "2nd", "3rd"}))
        << "the second driver finished, the third is still on its last lap";
    EXPECT_EQ(object("Lines/FinishOrderLine").getComponent<FinishOrder>()->finishedCount(), 2);
    EXPECT_EQ(text("HUD/PositionPanel/Position"), "1 / 4");
    EXPECT_EQ(text("Menus/RaceEndedPanel/Winner"), "Winner: You");
}

}  // namespace
