// Position measures in small scenes of their own: checkpoints nested under one marker object and
// waypoint triggers tagged "1" to "7", with car colliders carried across them.

#include <map>

#include "engine/physics/box_collider.hpp"
#include "race/rules/lap_complete.hpp"
#include "race/rules/positions.hpp"
#include "racetest/race_scene_driver.hpp"

namespace {

using engine::Vector3;

class Positions : public racetest::RaceSceneTest {
protected:
    // A box trigger at `x` on the line z = 0, across the way the cars go.
    engine::GameObject& triggerAt(const std::string& name, float x, engine::GameObject* parent,
                                  const std::string& tag = "Untagged") {
        auto& obj = e().createObject(name, parent);
        obj.setTag(tag);
        obj.transform().setPosition({x, 1, 0});
        auto& box = obj.addComponent<engine::BoxCollider>();
        box.setSize({2, 3, 8});
        box.setTrigger(true);
        return obj;
    }
    // A car body: a kinematic rigid body with a box collider, tagged `tag`.
    engine::GameObject& car(const std::string& tag, Vector3 at = {-20, 1, 0}) {
        auto& obj = e().createObject("Car " + tag);
        obj.setTag(tag);
        obj.transform().setPosition(at);
        obj.addComponent<engine::Rigidbody>().setKinematic(true);
        obj.addComponent<engine::BoxCollider>().setSize({1.8f, 1, 4});
        return obj;
    }
    // Along x through the trigger at `x`, six metres either side.
    void carryThrough(engine::GameObject& c, float x) { carry(c, {x - 6, 1, 0}, {x + 6, 1, 0}); }
};

// Markers
//   A            1
//     B          2
//       C        3
//     D          4
//   Off          inactive, skipped with its child
//     OffChild
//   E ... J      5 to 10
class Checkpoints : public Positions {
protected:
    void SetUp() override {
        Positions::SetUp();
        engine::Engine::BuildScope scope(e());
        auto& markers = e().createObject("Markers");
        markers.addComponent<CheckpointsMarkers>();
        auto checkpoint = [&](const std::string& name, float x, engine::GameObject* parent) -> engine::GameObject& {
            auto& obj = triggerAt(name, x, parent);
            positions[name] = &obj.addComponent<CarPosition>();
            return obj;
        };
        auto& a = checkpoint("A", 10, &markers);
        auto& b = checkpoint("B", 20, &a);
        checkpoint("C", 30, &b);
        checkpoint("D", 40, &a);
        auto& off = checkpoint("Off", 50, &markers);
        checkpoint("OffChild", 55, &off);
        off.setActive(false);
        const char* rest[] = {"E", "F", "G", "H", "I", "J"};
        for (int i = 0; i < 6; ++i) checkpoint(rest[i], 60.0f + 10.0f * static_cast<float>(i), &markers);
        // A scene value seeds the list of values to compare.
        positions["C"]->AI2positionMAgnitude = 13;
    }
    std::map<std::string, CarPosition*> positions;
};

TEST_F(Checkpoints, NestedCheckpointsAreNumberedDepthFirstSkippingInactiveOnes) {
    frames(1);
    ASSERT_EQ(CheckpointsMarkers::totalCheckPoints, 10);
    std::vector<std::string> order;
    for (engine::Transform* t : CheckpointsMarkers::checkpointNodes) order.push_back(t->gameObject().name());
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}));
    const std::pair<const char*, int> ids[] = {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}, {"E", 5}, {"J", 10}};
    for (auto [name, id] : ids) {
        EXPECT_EQ(positions[name]->checkpointID, id) << name;
        EXPECT_EQ(positions[name]->totalCheckpointInGame, 10) << name;
        EXPECT_EQ(positions[name]->currentCheckpoint.size(), 10u) << name;
    }
    EXPECT_EQ(positions["Off"]->checkpointID, 0);                                 // never started
    EXPECT_EQ(positions["C"]->valuesToCompare, (std::vector<int>{13, 0, 0, 0}));  // descending
}

TEST_F(Checkpoints, ProgressIsCheckpointPlusLapTimesCheckpoints) {
    struct Case {
        const char* tag;
        int* lapCounter;
        int lap;
        int CarPosition::*progress;
        int CarPosition::*lapField;
        int expected;
    };
    const Case cases[] = {
        {"playerCar", &LapComplete::lapdone_Human, 2, &CarPosition::humanpositionMAgnitude,
         &CarPosition::currentLapHuman, 23},
        {"AI_1", &LapComplete::lapdone_AI1, 0, &CarPosition::AI1positionMAgnitude, &CarPosition::currentLapAI1, 3},
        {"AI_2", &LapComplete::lapdone_AI2, 1, &CarPosition::AI2positionMAgnitude, &CarPosition::currentLapAI2, 13},
        {"AI_3", &LapComplete::lapdone_AI3, 4, &CarPosition::AI3positionMAgnitude, &CarPosition::currentLapAI3, 43},
    };
    frames(1);
    CarPosition& c = *positions["C"];
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tag);
        *k.lapCounter = k.lap;
        logLines.clear();
        carryThrough(car(k.tag), 30);
        EXPECT_EQ(c.*k.progress, k.expected);
        EXPECT_EQ(c.*k.lapField, k.lap);
        EXPECT_EQ(logLines, (std::vector<std::string>{std::to_string(k.expected)}));
        EXPECT_EQ(positions["B"]->*k.progress, 0);  // only the checkpoint passed
    }
    // The value equal to a progress number grew by it: 13 became 26; the list stays descending.
    EXPECT_EQ(c.valuesToCompare, (std::vector<int>{26, 0, 0, 0}));
}

TEST_F(Checkpoints, OneLapRaceTagCountsNothing) {
    frames(1);
    carryThrough(car("AI1"), 30);
    CarPosition& c = *positions["C"];
    EXPECT_EQ(c.AI1positionMAgnitude, 0);
    EXPECT_EQ(c.currentLapAI1, 0);
    EXPECT_TRUE(logLines.empty());
}

class Waypoints : public Positions {
protected:
    void SetUp() override {
        Positions::SetUp();
        engine::Engine::BuildScope scope(e());
        auto& parent = e().createObject("Waypoints");
        const char* tags[] = {"1", "2", "3", "4", "5", "6", "7", "8", "0"};
        for (int i = 0; i < 9; ++i)
            waypoint[tags[i]] =
                &triggerAt(std::string("Waypoint ") + tags[i], 20.0f * static_cast<float>(i), &parent, tags[i]);
        player = &car("playerCar");
        player->addComponent<LastWaypoint>();
        own = &player->addComponent<CarWaypoint>();
        lap = &player->addComponent<GetIndividualLap>();
    }
    void through(const char* tag) { carryThrough(*player, waypoint[tag]->transform().position().x); }

    std::map<std::string, engine::GameObject*> waypoint;
    engine::GameObject* player = nullptr;
    CarWaypoint* own = nullptr;
    GetIndividualLap* lap = nullptr;
};

TEST_F(Waypoints, LapsCountAtWaypointOneAndOtherNumbersAreIgnored) {
    frames(1);
    for (const char* ignored : {"8", "0"}) {
        through(ignored);
        EXPECT_EQ(LastWaypoint::currentWayPoint, 0) << ignored;
        EXPECT_EQ(LastWaypoint::lastWaypoint, nullptr) << ignored;
    }
    EXPECT_TRUE(logLines.empty());

    through("3");
    EXPECT_EQ(LastWaypoint::currentWayPoint, 3);
    EXPECT_EQ(LastWaypoint::lastWaypoint, &waypoint["3"]->transform());
    EXPECT_EQ(LastWaypoint::currentLap, 1);
    EXPECT_EQ(logLines, (std::vector<std::string>{"Trigger Selected waypoint3"}));
    through("7");  // the top of the range
    EXPECT_EQ(LastWaypoint::currentWayPoint, 7);
    EXPECT_EQ(LastWaypoint::lastWaypoint, &waypoint["7"]->transform());

    // Waypoint "1" adds a lap at every touch, twice in a row too.
    through("1");
    through("1");
    EXPECT_EQ(LastWaypoint::currentLap, 3);
    EXPECT_EQ(timesLogged("Trigger Selected waypoint1"), 2);
    EXPECT_EQ(LastWaypoint::currentWayPoint, 1);

    // The per-frame copies: the car's own fields and the three-lap counter of the player's car.
    LapComplete::lapdone_Human = 1;
    frames(1);
    EXPECT_EQ(own->currentLap, 3);
    EXPECT_EQ(own->currentWaypoint, 1);
    EXPECT_EQ(own->lastWaypoint, &waypoint["1"]->transform());
    EXPECT_EQ(GetIndividualLap::lapdone, 3);
    EXPECT_EQ(lap->cloneLapDone, 3);
    EXPECT_EQ(LapComplete::lapdone_Human, 3);
    EXPECT_EQ(LapComplete::lapdone_AI1, 1);
}

// The waypoint state is class-wide: the next race scene starts it again from lap 1 and no waypoint.
TEST_F(Positions, TheNextRaceSceneStartsTheWaypointStateAgain) {
    load("bestTimeAttackNew");
    startRace();
    engine::GameObject& player = object("PlayerCar");
    carryAcross(player, track.atFraction(0.25f / 7));
    carryAcross(player, track.atFraction(2.25f / 7));
    ASSERT_EQ(LastWaypoint::currentLap, 2);
    ASSERT_EQ(LastWaypoint::currentWayPoint, 3);
    ASSERT_NE(LastWaypoint::lastWaypoint, nullptr);

    load("bestTimeAttackNew");
    EXPECT_EQ(LastWaypoint::currentLap, 1);
    EXPECT_EQ(LastWaypoint::currentWayPoint, 0);
    EXPECT_EQ(LastWaypoint::lastWaypoint, nullptr);
}

TEST_F(Waypoints, RanksFollowDistanceFromTheLastWaypointWithTies) {
    engine::GameObject* cars[4];
    WaypointManagerScript* manager = nullptr;
    engine::GameObject* noMeasure = nullptr;
    {
        engine::Engine::BuildScope scope(e());
        // Cars beside the way, 2, 5, 5 and 1 metres from waypoint "3" (x = 40); no colliders.
        const float away[] = {2, 5, 5, 1};
        for (int i = 0; i < 4; ++i) {
            cars[i] = &e().createObject("Ranked " + std::to_string(i));
            cars[i]->transform().setPosition({40, 1, -away[i]});
            cars[i]->addComponent<CarWaypoint>();
        }
        noMeasure = &e().createObject("No measure");
        manager = &e().createObject("Manager").addComponent<WaypointManagerScript>();
        manager->carObjects = {cars[0], cars[1], cars[2], cars[3], noMeasure};
    }
    frames(1);
    // Before any waypoint: the score is the waypoint and lap terms alone (lap 1: 3).
    EXPECT_FLOAT_EQ(cars[0]->getComponent<CarWaypoint>()->GetDistance(), 3.0f);
    ASSERT_EQ(manager->allCars.size(), 5u);
    EXPECT_EQ(manager->allCars[4], nullptr);

    through("1");  // lap 2
    through("3");
    frames(1);
    auto* a = cars[0]->getComponent<CarWaypoint>();
    EXPECT_FLOAT_EQ(a->GetDistance(), 2 + 15 + 6);
    const std::vector<CarWaypoint*>& all = manager->allCars;
    EXPECT_EQ(all[1]->GetCarPosition(all), 1);
    EXPECT_EQ(all[2]->GetCarPosition(all), 1);  // equal score, equal rank
    EXPECT_EQ(all[0]->GetCarPosition(all), 3);
    EXPECT_EQ(all[3]->GetCarPosition(all), 4);

    // The later of two tied cars takes the slot; the slot after it stays empty.
    manager->updateOrder();
    EXPECT_EQ(manager->carOrder, (std::vector<CarWaypoint*>{all[2], nullptr, all[0], all[3], nullptr}));

    a->Initialize();
    EXPECT_EQ(a->currentLap, 0);
    EXPECT_EQ(a->currentWaypoint, 0);
    frames(1);
    EXPECT_EQ(a->currentLap, 2);  // the next frame's copy
}

TEST(CarWaypointScore, DistancePlusWaypointAndLapTerms) {
    engine::Engine e;
    auto& waypoint = e.createObject("Waypoint");
    auto& car = e.createObject("Car");
    car.transform().setPosition({2, 0, 0});
    auto& score = car.addComponent<CarWaypoint>();
    score.lastWaypoint = &waypoint.transform();
    score.currentWaypoint = 3;
    score.currentLap = 2;
    EXPECT_FLOAT_EQ(score.GetDistance(), 23.0f);
    EXPECT_EQ(score.GetCarPosition({&score}), 1);  // not counted against itself
}

}  // namespace
