// The race scenes driven as a player drives them, frame by frame: the speed limit at full
// throttle, the barriers against a car that never steers, and cars that left the race put back
// on the road.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/box_collider.hpp"
#include "engine/ui/image.hpp"
#include "race/rules/lap_complete.hpp"
#include "race/vehicles/car_recovery.hpp"
#include "race/vehicles/movement_controls.hpp"
#include "racetest/keyboard_driver.hpp"
#include "racetest/race_scene_driver.hpp"

namespace {

using engine::Vector3;
using racetest::kFrame;
using racetest::kStartTime;

class Driving : public racetest::RaceSceneTest {
protected:
    engine::GameObject& player() { return object("PlayerCar"); }
    float speedOf(engine::GameObject& car) { return car.getComponent<engine::Rigidbody>()->velocity().magnitude(); }
    void axes(float vertical, float horizontal) {
        e().input().setAxis(engine::InputSource::Script, "Vertical", vertical);
        e().input().setAxis(engine::InputSource::Script, "Horizontal", horizontal);
    }
    // The player alone on the circuit, from the start.
    void raceAlone(const std::string& scene) {
        load(scene);
        startRace();
        for (const char* name : {"AI_1", "AI_2", "AI_3"})
            if (engine::GameObject* car = e().find(name)) car->setActive(false);
    }
    // Metres from the centre line, sideways, at the track point nearest to `p`.
    float offCentre(Vector3 p, size_t& near) {
        near = racetest::nearestPoint(track, p, near);
        return std::abs(Vector3::dot(p - track.centre[near], track.left[near]));
    }
    // Puts `car` at `p`, at rest, facing `facing`.
    void drop(engine::GameObject& car, Vector3 p, engine::Quaternion facing) {
        car.transform().setPosition(p);
        car.transform().setRotation(facing);
        auto* body = car.getComponent<engine::Rigidbody>();
        body->setVelocity({});
        body->setAngularVelocity({});
    }
};

// ---- the speed limit

TEST_F(Driving, FullThrottleOnTheStraightSettlesAtTheVelocityLimit) {
    raceAlone("bestTimeAttackNew");
    const float limit = player().getComponent<MovementControls>()->mMagnitude;
    axes(1, 0);
    runUntil(kStartTime + 6.5);
    float lowest = 1e9f, highest = 0;
    for (int i = 0; i < 60; ++i) {
        e().step(kFrame);
        lowest = std::min(lowest, speedOf(player()));
        highest = std::max(highest, speedOf(player()));
    }
    EXPECT_NEAR(lowest, limit, 1) << "metres per second";
    EXPECT_NEAR(highest, limit, 1) << "metres per second";
    size_t near = 0;
    EXPECT_LT(offCentre(player().transform().position(), near), track.roadWidth / 2) << "on the road, off the barriers";
}

// ---- the barriers

class Barriers : public Driving, public ::testing::WithParamInterface<const char*> {};

TEST_P(Barriers, HoldACarThatNeverSteersForThreeLaps) {
    raceAlone(GetParam());
    // The barriers' faces towards the road, from the first barrier box.
    engine::GameObject& box = object("Circuit/Barriers/Barrier 0");
    size_t near = 0;
    const float face =
        offCentre(box.transform().position(), near) - box.getComponent<engine::BoxCollider>()->size().x / 2;

    racetest::LapWatch laps{&track};
    float widest = 0, highest = 0;
    near = 0;
    axes(1, 0);
    // Four crossings of the line: the start and three laps.
    for (int frame = 0; frame < 60 * 240 && laps.crossings < 4; ++frame) {
        e().step(kFrame);
        const Vector3 p = player().transform().position();
        laps.watch(p, e().time().time);
        widest = std::max(widest, offCentre(p, near));
        highest = std::max(highest, p.y);
    }
    EXPECT_EQ(laps.crossings, 4);
    EXPECT_LT(widest, face) << "metres from the centre line";
    EXPECT_LT(highest, 1.5f) << "metres up";
    EXPECT_EQ(player().getComponent<CarRecovery>()->recoveries(), 0);
}

INSTANTIATE_TEST_SUITE_P(Circuits, Barriers, ::testing::Values("timeChallenge", "bestTimeAttackNew"));

// ---- getting back on the road

TEST_F(Driving, ACarDroppedOffTheCircuitIsBackBeyondItsLastLineWithItsLapCount) {
    raceAlone("timeChallenge");
    carryAcross(player(), halfWay());
    carryAcross(player(), 0);
    ASSERT_EQ(LapComplete::lapdone_Human, 2);
    const std::string lapShown = text("HUD/LapPanel/LapCounter");

    // On the grass beyond the barrier, a little way round the lap, at rest.
    const size_t at = track.pointsFor(40);
    const Vector3 outside = track.centre[at] + track.left[at] * (track.roadWidth * 0.5f + 12) + Vector3{0, 0.6f, 0};
    drop(player(), outside, engine::Quaternion::lookRotation(track.forward[at]));
    auto& fade = *object("RecoveryFade/Fade").getComponent<engine::ui::Image>();
    float darkest = 0;
    for (int i = 0; i < 60 * 5; ++i) {
        e().step(kFrame);
        if (fade.gameObject().activeInHierarchy()) darkest = std::max(darkest, fade.color.a);
    }

    EXPECT_EQ(player().getComponent<CarRecovery>()->recoveries(), 1);
    EXPECT_FLOAT_EQ(darkest, 1);
    EXPECT_FALSE(fade.gameObject().activeInHierarchy());
    // On the road just past the finish line (and clear of it), facing the way of the race, still.
    const Vector3 p = player().transform().position();
    const float past = Vector3::dot(p - track.centre[0], track.forward[0]);
    EXPECT_GT(past, 3.1f);
    EXPECT_LT(past, 12);
    EXPECT_LT(std::abs(Vector3::dot(p - track.centre[0], track.left[0])), 1);
    EXPECT_GT(Vector3::dot(player().transform().forward(), track.forward[0]), 0.99f);
    EXPECT_LT(speedOf(player()), 0.5f);
    EXPECT_EQ(LapComplete::lapdone_Human, 2);

    // Driving on from there counts no lap.
    axes(1, 0);
    for (int i = 0; i < 60 * 3; ++i) e().step(kFrame);
    EXPECT_EQ(LapComplete::lapdone_Human, 2);
    EXPECT_EQ(text("HUD/LapPanel/LapCounter"), lapShown);
}

TEST_F(Driving, ACarStandingStillOnTheRoadIsLeftWhereItIs) {
    raceAlone("timeChallenge");
    axes(1, 0);
    runUntil(kStartTime + 2);
    axes(-1, 0);
    runUntil(kStartTime + 10);
    EXPECT_LT(speedOf(player()), 0.5f);
    EXPECT_EQ(player().getComponent<CarRecovery>()->recoveries(), 0);
    EXPECT_FALSE(object("RecoveryFade/Fade").activeInHierarchy());
}

TEST_F(Driving, AnAiCarOnItsRoofIsPutBackUprightAndDrivesOnWithoutDarkeningTheScreen) {
    load("bestTimeAttackNew");
    startRace();
    player().setActive(false);
    engine::GameObject& ai = object("AI_1");
    runUntil(kStartTime + 2);
    // Far ahead of the node it drives to, across the half-way line, then on its roof.
    carryAcross(ai, halfWay());
    const Vector3 p = ai.transform().position();
    drop(ai, p + Vector3{0, 1.5f, 0}, ai.transform().rotation() * engine::Quaternion::euler(0, 0, 180));
    auto& fade = *object("RecoveryFade/Fade").getComponent<engine::ui::Image>();
    bool darkened = false;
    for (int i = 0; i < 60 * 3; ++i) {
        e().step(kFrame);
        darkened = darkened || fade.gameObject().activeInHierarchy();
    }
    EXPECT_EQ(ai.getComponent<CarRecovery>()->recoveries(), 1);
    EXPECT_FALSE(darkened);
    EXPECT_GT(ai.transform().up().y, 0.95f);
    size_t near = halfWay();
    EXPECT_LT(offCentre(ai.transform().position(), near), track.roadWidth / 2);
    const size_t putBackAt = near;

    // It drives on round the lap, not back to the node it had been driving to.
    for (int i = 0; i < 60 * 4; ++i) e().step(kFrame);
    EXPECT_GT(speedOf(ai), 10);
    offCentre(ai.transform().position(), near);
    EXPECT_GT(track.step() * static_cast<float>(static_cast<long>(near) - static_cast<long>(putBackAt)), 40)
        << "metres on from where it was put back";
    EXPECT_EQ(ai.getComponent<CarRecovery>()->recoveries(), 1);
}

// A computer car that faces away from the race for two seconds, or stands still for three, is put
// back facing the race's way and drives on; the player's car, turned round or stopped, is left to
// its driver.
TEST_F(Driving, AComputerCarTurnedRoundOrStoppedIsPutBackFacingTheRace) {
    struct Case {
        const char* name;
        const char* car;
        bool turnRound;       // else it is held still
        double putBackAfter;  // seconds, or 0 for never
    };
    const Case cases[] = {
        {"a computer car turned round", "AI_1", true, 2},
        {"a computer car held still", "AI_1", false, 3},
        {"the player's car turned round", "PlayerCar", true, 0},
        {"the player's car stopped", "PlayerCar", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetClassWideState();
        load("bestTimeAttack");
        startRace();
        for (const char* name : {"PlayerCar", "AI_1", "AI_2", "AI_3"})
            if (std::string(name) != c.car) object(name).setActive(false);
        engine::GameObject& car = object(c.car);
        const auto& recovery = *car.getComponent<CarRecovery>();
        // On the first straight, well past the start line, at rest.
        const size_t at = track.ahead(0, static_cast<long>(track.pointsFor(60)));
        const Vector3 p = track.centre[at] + Vector3{0, 0.6f, 0};
        const Vector3 way = track.forward[at];
        drop(car, p, engine::Quaternion::lookRotation(c.turnRound ? way * -1.0f : way));
        const double from = e().time().time;
        double putBack = -1;
        while (e().time().time - from < 5 && putBack < 0) {
            if (!c.turnRound) drop(car, p, engine::Quaternion::lookRotation(way));
            e().step(kFrame);
            if (recovery.recoveries() > 0) putBack = e().time().time - from;
        }
        if (c.putBackAfter == 0) {
            EXPECT_EQ(recovery.recoveries(), 0);
            continue;
        }
        ASSERT_GT(putBack, 0);
        EXPECT_GE(putBack, c.putBackAfter);
        EXPECT_LT(putBack, c.putBackAfter + 0.6) << "the rule's time and the fade to dark";
        EXPECT_GT(Vector3::dot(car.transform().forward(), way), 0.95f) << "facing the race";
        runUntil(e().time().time - sceneStart + 3);
        EXPECT_GT(speedOf(car), 8) << "it drives on";
        EXPECT_EQ(recovery.recoveries(), 1);
    }
}

// Keyboard steering: half a second of Right at 35 km/h on a straight turns the car, but not side-on
// across the road into the barrier, and the wheels come back straight once the key is let go.
TEST_F(Driving, HalfASecondOfRightOnTheKeyboardAt35KmhTurnsTheCarWithoutPuttingItSideOn) {
    raceAlone("bestTimeAttack");
    auto& controls = *player().getComponent<MovementControls>();
    const size_t at = track.ahead(0, static_cast<long>(track.pointsFor(40)));
    drop(player(), track.centre[at] + Vector3{0, 0.6f, 0}, engine::Quaternion::lookRotation(track.forward[at]));
    auto keys = [&](float vertical, float horizontal) {
        e().input().setAxis(engine::InputSource::Keyboard, "Vertical", vertical);
        e().input().setAxis(engine::InputSource::Keyboard, "Horizontal", horizontal);
    };
    while (speedOf(player()) < 35 / 3.6f) {
        keys(1, 0);
        e().step(kFrame);
    }
    const Vector3 before = player().transform().forward();
    keys(0, 1);
    e().step(kFrame);
    EXPECT_GT(controls.wc[0]->steerAngle, 0);
    EXPECT_LT(controls.wc[0]->steerAngle, controls.mSteer * 0.1f) << "the lock comes on over a moment";
    frames(static_cast<int>(0.5f / kFrame) - 1);
    const float lock = controls.wc[0]->steerAngle;
    keys(0, 0);
    float turned = 0;
    for (int i = 0; i < 60; ++i) {
        e().step(kFrame);
        const Vector3 now = player().transform().forward();
        turned = std::max(turned, std::acos(std::clamp(Vector3::dot(now, before), -1.0f, 1.0f)) * engine::kRadToDeg);
    }
    EXPECT_GT(lock, controls.mSteer * 0.5f);
    EXPECT_GT(turned, 10) << "it turns";
    EXPECT_LT(turned, 45) << "but not side-on";
    EXPECT_EQ(controls.wc[0]->steerAngle, 0) << "straight again once let go";
}

// A computer car that starts behind a slow player passes on a straight instead of following at
// the player's pace, and comes through clean.
TEST_F(Driving, AComputerCarPassesASlowCarAhead) {
    load("bestTimeAttack");
    startRace();
    for (const char* name : {"AI_1", "AI_2"}) object(name).setActive(false);
    engine::GameObject& ai = object("AI_3");
    racetest::KeyboardDriver keys{&track};
    size_t playerAt = 0, aiAt = 0;
    for (int frame = 0; frame < static_cast<int>(30 / kFrame); ++frame) {
        keys.drive(e(), player());
        if (speedOf(player()) > 15) e().input().setAxis(engine::InputSource::Keyboard, "Vertical", 0);
        e().step(kFrame);
        playerAt = racetest::nearestPoint(track, player().transform().position(), playerAt);
        aiAt = racetest::nearestPoint(track, ai.transform().position(), aiAt);
    }
    const auto along = [&](size_t i) { return i > track.centre.size() / 2 ? 0 : i; };  // the grid lies before 0
    EXPECT_GT(along(aiAt), along(playerAt) + track.pointsFor(100)) << "a hundred metres ahead and more";
    EXPECT_EQ(ai.getComponent<CarRecovery>()->recoveries(), 0);
    EXPECT_EQ(player().getComponent<CarRecovery>()->recoveries(), 0);
}

}  // namespace
