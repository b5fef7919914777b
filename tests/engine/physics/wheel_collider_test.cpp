/*
 * Drives a four-wheeled car over the ground by motor, brake and steering, and compares height,
 * speed, position and wheel spin with values worked out from mass, torque and radius. Most tests
 * let the car settle on its springs before giving a command, since a car still bouncing would blur
 * the result. A command stays in force over the following steps until another replaces it. Later
 * tests switch single wheels off and on, and repeat a whole run to see that it ends in the same
 * state.
 */
#include <algorithm>
#include <cmath>

#include "physics_fixture.hpp"

using engine::Vector3;

namespace {

// About 27.3, so a car rolling at 10 m/s without slip turns its wheels at about 273 rpm.
constexpr float kRpmPerMetrePerSecond = 60 / (2 * 3.14159265f * 0.35f);  // wheel radius 0.35

class WheelColliderTest : public physicstest::PhysicsTest {
protected:
    void SetUp() override { ground(); }

    // Signed: negative when the car rolls backwards. Sideways motion does not count.
    float forwardSpeed(const Car& c) { return Vector3::dot(c.body->velocity(), c.body->transform().forward()); }
};

TEST_F(WheelColliderTest, CarSettlesOnItsSprings) {
    Car c = car("Car", {0, 0.6f, 0});
    run(2);
    for (auto* w : c.wheels) EXPECT_TRUE(w->isGrounded());
    // 1200 kg on four 20000 N/m springs: 0.147 compression of 0.3, wheel radius 0.35 below that.
    EXPECT_NEAR(c.body->transform().position().y, 0.35f + 0.3f - 0.147f, 0.01f);
    EXPECT_NEAR(c.body->velocity().magnitude(), 0, 0.01f);
}

TEST_F(WheelColliderTest, MotorTorqueDrivesThroughTheRadius) {
    Car c = car("Car", {0, 0.5f, 0});
    run(1);
    c.drive(500);  // 4 × 500 / 0.35 N on 1200 kg: 4.76 m/s²
    run(2);
    EXPECT_NEAR(forwardSpeed(c), 9.5f, 0.5f);
    // Constant acceleration from rest gives 4.76 × 2² / 2 = 9.5 m in two seconds, and 8 leaves
    // room for losses.
    EXPECT_GT(c.body->transform().position().z, 8);
    EXPECT_NEAR(c.body->transform().position().x, 0, 0.05f);
}

TEST_F(WheelColliderTest, RpmFollowsTheRollingSpeed) {
    Car c = car("Car", {0, 0.5f, 0});
    run(1);
    c.drive(500);
    run(1.5f);
    float v = forwardSpeed(c);
    for (auto* w : c.wheels) EXPECT_NEAR(w->rpm(), v * kRpmPerMetrePerSecond, 0.02f * v * kRpmPerMetrePerSecond);
    EXPECT_GT(c.wheels[2]->rpm(), 0);

    c.drive(-1500);
    run(4);
    v = forwardSpeed(c);
    // Must hold before the next check: its tolerance is 2% of -v, which is positive only while the
    // car rolls backwards.
    ASSERT_LT(v, -1);
    EXPECT_NEAR(c.wheels[2]->rpm(), v * kRpmPerMetrePerSecond, 0.02f * -v * kRpmPerMetrePerSecond);
}

TEST_F(WheelColliderTest, BrakeStopsTheCarWithoutDrivingItBack) {
    Car c = car("Car", {0, 0.5f, 0});
    run(1);
    c.drive(800);
    run(2);
    // Makes sure there is real speed to brake from. Without losses, 800 on each wheel would give
    // about 15 m/s after two seconds.
    ASSERT_GT(forwardSpeed(c), 10);
    c.drive(0);
    c.brake(1500);
    float furthest = 0;
    for (int i = 0; i < 200; ++i) {
        engine.step(physicstest::kFrame);
        // Remembers the largest z reached, so that rolling back after the stop shows as a final
        // position behind it.
        furthest = std::max(furthest, c.body->transform().position().z);
    }
    // The body pitches forward and back on its springs as it stops, but it does not roll back.
    EXPECT_GT(c.body->transform().position().z, furthest - 0.05f);
    EXPECT_NEAR(forwardSpeed(c), 0, 0.02f);
    EXPECT_NEAR(c.wheels[2]->rpm(), 0, 1);
}

TEST_F(WheelColliderTest, BrakeHoldsAgainstASmallerMotorTorque) {
    Car c = car("Car", {0, 0.5f, 0});
    run(1);
    c.brake(2000);
    c.drive(-500);
    run(2);
    EXPECT_NEAR(c.body->transform().position().z, 0, 0.02f);
}

TEST_F(WheelColliderTest, PositiveSteerAngleTurnsRight) {
    Car c = car("Car", {0, 0.5f, 0});
    run(1);
    c.drive(300);
    c.steer(15);
    run(2);
    EXPECT_GT(c.body->transform().position().x, 0.5f);
    EXPECT_GT(c.body->transform().eulerAngles().y, 5);
    // A left turn read as, say, 350 degrees would pass the check above, and this bound rules it
    // out.
    EXPECT_LT(c.body->transform().eulerAngles().y, 180);
}

TEST_F(WheelColliderTest, WheelsInTheAirHangFree) {
    Car c = car("Car", {0, 5, 0});
    engine.step(physicstest::kFrame);
    for (auto* w : c.wheels) EXPECT_FALSE(w->isGrounded());
    // The fall of about 4.4 m takes just under a second, which leaves another for landing.
    run(2);
    for (auto* w : c.wheels) EXPECT_TRUE(w->isGrounded());
}

TEST_F(WheelColliderTest, KinematicCarStandsStillWithWheelsAtRest) {
    Car c = car("Car", {0, 0.5f, 0});
    c.body->setKinematic(true);
    c.drive(2000);
    run(1);
    // Compared exactly: gravity, springs and motor torque must not move a kinematic body at all.
    EXPECT_EQ(c.body->transform().position(), (Vector3{0, 0.5f, 0}));
    EXPECT_EQ(c.wheels[0]->rpm(), 0);
}

// A wheel switched off, by its own flag or by its object's, leaves its car at the next step: it
// reads in the air and still, and the car sinks at that corner; switched on, it carries it again.
struct WheelSwitch {
    const char* name;
    void (*set)(engine::WheelCollider& wheel, bool on);
};

const WheelSwitch kWheelSwitches[] = {
    {"ItsOwnFlag", [](engine::WheelCollider& wheel, bool on) { wheel.setEnabled(on); }},
    {"ItsObject", [](engine::WheelCollider& wheel, bool on) { wheel.gameObject().setActive(on); }},
};

class WheelSwitchedOff : public WheelColliderTest, public ::testing::WithParamInterface<WheelSwitch> {};

TEST_P(WheelSwitchedOff, LeavesItsCarAndCarriesItAgainWhenSwitchedOn) {
    Car c = car("Car", {0, 0.6f, 0});
    run(1);
    engine::WheelCollider& rearLeft = *c.wheels[2];
    const float settled = rearLeft.transform().position().y;
    GetParam().set(rearLeft, false);
    engine.step(physicstest::kFrame);
    EXPECT_FALSE(rearLeft.isGrounded());
    EXPECT_EQ(rearLeft.rpm(), 0);
    for (int i : {0, 1, 3}) EXPECT_TRUE(c.wheels[static_cast<size_t>(i)]->isGrounded()) << i;
    run(1);
    // The wheel's transform goes down with the car, so a lower wheel means that this corner has
    // lost its support.
    EXPECT_LT(rearLeft.transform().position().y, settled - 0.1f);
    GetParam().set(rearLeft, true);
    run(1);
    EXPECT_TRUE(rearLeft.isGrounded());
    EXPECT_NEAR(rearLeft.transform().position().y, settled, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Ways, WheelSwitchedOff, ::testing::ValuesIn(kWheelSwitches),
                         [](const auto& instance) { return std::string(instance.param.name); });

// A scene of its own, for comparing two runs.
struct DrivingRun : physicstest::PhysicsTest {
    // The base class leaves TestBody pure virtual. An empty one lets the test below create this
    // type as an ordinary object.
    void TestBody() override {}
    Vector3 finalPosition() {
        // The test framework does not run this object, so no SetUp is called and the ground has to
        // be laid here.
        ground();
        Car c = car("Car", {0, 0.5f, 0});
        c.drive(700);
        c.steer(8);
        run(3);
        return c.body->transform().position();
    }
};

TEST(WheelColliderRuns, SameRunGivesTheSameState) {
    Vector3 first = DrivingRun().finalPosition();
    Vector3 second = DrivingRun().finalPosition();
    EXPECT_EQ(first, second);
    // Two cars that never moved would also compare equal, so the run must have covered some
    // distance.
    EXPECT_GT(first.magnitude(), 5);
}

}  // namespace
