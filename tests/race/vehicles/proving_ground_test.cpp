// The "physicsTest" scene, run headless frame by frame as the racer program runs it.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "race/vehicles/car_engine.hpp"
#include "scenes/scenes.hpp"

namespace {

// Builds the physics scene afresh for each test and steps it at a fixed sixtieth of a second, so a
// count of frames stands for simulated time. One test lets the three computer cars drive for 3600
// frames, a minute, and sums their angle about the origin. Another checks that the cars start out
// kinematic and that a computer car is let go soon after, and the last holds a scripted throttle
// down and measures how far the player's car gets.
constexpr float kFrame = 1.0f / 60.0f;

class ProvingGround : public ::testing::Test {
protected:
    engine::Engine engine;
    // Declared after the engine because it is constructed from it, and so also destroyed before
    // it.
    engine::PhysicsWorld world{engine};

    void SetUp() override {
        engine.scenes().add("physicsTest", scenes::buildPhysicsTest);
        engine.loadSceneNow("physicsTest");
    }
    engine::GameObject& car(const char* name) { return *engine.find(name); }
};

// The angle a car has travelled round the oval's centre, summed frame by frame.
struct LapCounter {
    float last = 0;
    float total = 0;
    bool started = false;
    void track(engine::Vector3 p) {
        float a = std::atan2(p.z, p.x);
        // The shortest signed turn keeps the sum whole where atan2 jumps: from 179 to -179 degrees
        // adds 2, not -358.
        if (started) total += engine::mathf::deltaAngle(last * engine::kRadToDeg, a * engine::kRadToDeg);
        last = a;
        started = true;
    }
};

TEST_F(ProvingGround, AiCarsLapTheOvalUpright) {
    const char* names[] = {"AI_1", "AI_2", "AI_3"};
    LapCounter laps[3];
    float lowestUp = 1;
    for (int frame = 0; frame < 60 * 60; ++frame) {
        engine.step(kFrame);
        for (int i = 0; i < 3; ++i) {
            const engine::Transform& t = car(names[i]).transform();
            laps[i].track(t.position());
            lowestUp = std::min(lowestUp, t.up().y);
        }
    }
    // Driving round to the left is a positive turn about the centre in x-z.
    for (auto& lap : laps) EXPECT_GT(lap.total, 360) << "degrees round the oval";
    // The up vector's y is the cosine of the tilt, so 0.9 allows about 26 degrees, at the worst
    // frame of any of the three cars.
    EXPECT_GT(lowestUp, 0.9f) << "a car rolled or pitched over";
}

TEST_F(ProvingGround, CarsStayFrozenUntilTheStart) {
    for (int frame = 0; frame < 50; ++frame) engine.step(kFrame);
    for (const char* name : {"PlayerCar", "AI_1", "AI_2", "AI_3"}) {
        EXPECT_TRUE(car(name).getComponent<engine::Rigidbody>()->isKinematic()) << name;
        EXPECT_NEAR(car(name).transform().position().y, 0.5f, 1e-4f) << name;
    }
    EXPECT_FALSE(car("AI_1").getComponent<CarEngine>()->enabled());
    // The first 50 frames end at 0.83 s and these at 1.17 s, so the release has to fall between
    // the two.
    for (int frame = 0; frame < 20; ++frame) engine.step(kFrame);
    EXPECT_FALSE(car("AI_1").getComponent<engine::Rigidbody>()->isKinematic());
    EXPECT_TRUE(car("AI_1").getComponent<CarEngine>()->enabled());
}

TEST_F(ProvingGround, FullThrottleMovesThePlayersCar) {
    engine::Vector3 start = car("PlayerCar").transform().position();
    engine.input().setAxis(engine::InputSource::Script, "Vertical", 1);
    for (int frame = 0; frame < 4 * 60; ++frame) engine.step(kFrame);
    engine::Vector3 now = car("PlayerCar").transform().position();
    EXPECT_GT(now.z - start.z, 20);
    EXPECT_NEAR(now.x, start.x, 1);
}

}  // namespace
