// The drivers on a car that really rolls: four wheels on flat ground in a physics world, so the
// wheels turn and each reads its own rpm. The speed readings, the limits above a reading of 0 and
// the wheel meshes' spin.

#include <cmath>
#include <string>

#include "engine/physics/physics_world.hpp"
#include "race/vehicles/car_engine.hpp"
#include "race/vehicles/car_movement_second_scene.hpp"
#include "race/vehicles/movement_controls.hpp"
#include "vehicle_fixture.hpp"

using engine::Vector3;

namespace {

enum class Driver { Player, SecondScene, Ai };

struct DriverCase {
    const char* name;
    Driver driver;
    // The reading is radius × rpm × 60 / 1000 × factor of wheel 2: 2π gives the rim speed in
    // km/h, which the AI driver reads; the player's controllers read half of it.
    float factor;
};

const DriverCase kDrivers[] = {
    {"Player", Driver::Player, engine::kPi},
    {"SecondScene", Driver::SecondScene, engine::kPi},
    {"Ai", Driver::Ai, 2 * engine::kPi},
};

std::string caseName(const DriverCase& c) { return c.name; }

// The reading of one wheel at `rpm`, in the order the drivers compute it.
float readingOf(const engine::WheelCollider& wheel, float rpm, float factor) {
    return wheel.radius * rpm * 60 / 1000 * factor;
}

// Degrees between two rotations.
float angleBetween(engine::Quaternion a, engine::Quaternion b) {
    const engine::Quaternion d = a.inverse() * b;
    return 2 * std::acos(std::min(1.0f, std::fabs(d.w))) * engine::kRadToDeg;
}

// A 1200 kg car with four driven wheels of radius 0.35 (front left, front right, rear left, rear
// right; the front track wider than the rear) on a large flat ground, at full throttle, turning
// right, so that every wheel rolls at a speed of its own. No limit is reached unless a test sets
// one.
struct RollingCar {
    engine::Engine engine;
    vehicletest::CarParts car;
    CarController* controls = nullptr;
    CarEngine* ai = nullptr;

    explicit RollingCar(Driver driver) {
        engine.extension<engine::PhysicsWorld>();
        auto& ground = engine.createObject("Ground");
        ground.transform().setPosition({0, -0.5f, 0});
        ground.addComponent<engine::BoxCollider>().setSize({400, 1, 400});

        car = vehicletest::makeCar(engine);
        car.root->transform().setPosition({0, 0.5f, 0});
        auto& chassis = car.root->addComponent<engine::BoxCollider>();
        chassis.setSize({1.8f, 0.6f, 4.0f});
        chassis.setCenter({0, 0.25f, 0});
        const Vector3 corners[] = {{-0.9f, 0, 1.3f}, {0.9f, 0, 1.3f}, {-0.7f, 0, -1.3f}, {0.7f, 0, -1.3f}};
        for (int i = 0; i < 4; ++i) {
            engine::WheelCollider& w = *car.wheels[i];
            w.transform().setLocalPosition(corners[i]);
            car.meshes[i]->setLocalPosition(corners[i]);
            w.radius = 0.35f;
            w.suspensionDistance = 0.3f;
            w.spring = 20000;
            w.damper = 2500;
            w.forwardFriction = 2;
            w.sidewaysFriction = 2;
        }

        if (driver == Driver::Ai) {
            auto& path = engine.createObject("Path");
            engine.createObject("Node", &path).transform().setPosition({30, 0, 20});  // ahead, to the right
            ai = &car.root->addComponent<CarEngine>();
            ai->path = &path.transform();
            ai->wheelCol = car.wheels;
            ai->tyres = car.meshes;
            ai->cOfMass = {0, 0.1f, 0};
            ai->wheelColTorqueLength = 4;
            ai->mAITorque = 500;
            ai->mAISpeed = 1000;
            ai->mAIMagnitude = 1000;
        } else {
            if (driver == Driver::Player) controls = &car.root->addComponent<MovementControls>();
            else controls = &car.root->addComponent<CarMovementSecondScene>();
            controls->wc = car.wheels;
            controls->tires = car.meshes;
            controls->cOfMass = {0, 0.1f, 0};
            controls->wcTorqueLength = 4;
            controls->wcDecelerationSpeedLength = 4;
            controls->mTorque = 500;
            controls->mSpeed = 1000;
            controls->mMagnitude = 1000;
            controls->leftPointLight = car.left;
            controls->rightPointLight = car.right;
            engine.input().setAxis(engine::InputSource::Script, "Vertical", 1);
            engine.input().setAxis(engine::InputSource::Script, "Horizontal", 1);
        }
    }

    float reading() const { return controls ? controls->currentSpeed : ai->aiCurrentSpeed; }
    void setLimits(float speed, float magnitude) {
        if (controls) {
            controls->mSpeed = speed;
            controls->mMagnitude = magnitude;
        } else {
            ai->mAISpeed = speed;
            ai->mAIMagnitude = magnitude;
        }
    }
    // Frames of one physics step each, to get the wheels going.
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / vehicletest::kStep + 0.5f); ++i) engine.step(vehicletest::kStep);
    }
    // The driver's physics-step half alone, on the wheels as the last step left them.
    void physicsStepOnly() {
        engine.time().deltaTime = engine.time().fixedDeltaTime;
        if (controls) controls->fixedUpdate();
        else ai->fixedUpdate();
    }
    float motorTorqueFrontLeft() const { return car.wheels[0]->motorTorque; }
    float driveTorque() const { return controls ? controls->mTorque : ai->mAITorque; }
};

class RollingDriver : public ::testing::TestWithParam<DriverCase> {};

TEST_P(RollingDriver, ReadsWheelTwoWithItsOwnFactor) {
    RollingCar c(GetParam().driver);
    c.run(1);
    bool othersDiffer[4] = {};
    float expected = 0;
    for (int frame = 0; frame < 40; ++frame) {
        float rpm[4];
        for (int i = 0; i < 4; ++i) rpm[i] = c.car.wheels[i]->rpm();  // what the next step reads
        c.engine.step(vehicletest::kStep);
        expected = engine::mathf::roundToEven(readingOf(*c.car.wheels[2], rpm[2], GetParam().factor));
        ASSERT_EQ(c.reading(), expected) << "frame " << frame;
        for (int i = 0; i < 4; ++i)
            othersDiffer[i] |=
                engine::mathf::roundToEven(readingOf(*c.car.wheels[i], rpm[i], GetParam().factor)) != expected;
    }
    EXPECT_GT(expected, 10) << "the wheels barely turn";
    // The wheels roll at speeds of their own: a reading of another wheel would show.
    EXPECT_TRUE(othersDiffer[0] && othersDiffer[1] && othersDiffer[3]);
}

TEST_P(RollingDriver, ReadingRoundsHalvesToEven) {
    RollingCar c(GetParam().driver);
    c.run(1);
    engine::WheelCollider& wheel = *c.car.wheels[2];
    const float rpm = wheel.rpm();
    ASSERT_GT(rpm, 100);
    // A radius that puts the reading exactly on a half between two whole numbers, the lower even.
    float half = 0;
    for (float target = 10.5f; target < 60 && half == 0; target += 2) {
        float radius = target / readingOf(wheel, rpm, GetParam().factor) * wheel.radius;
        for (int ulp = -64; ulp <= 64 && half == 0; ++ulp) {
            float r = radius;
            for (int k = 0; k < std::abs(ulp); ++k) r = std::nextafter(r, ulp < 0 ? 0.0f : 1.0f);
            wheel.radius = r;
            if (readingOf(wheel, rpm, GetParam().factor) == target) half = target;
        }
    }
    ASSERT_NE(half, 0) << "no radius gives a reading on a half";
    c.physicsStepOnly();
    EXPECT_EQ(c.reading(), half - 0.5f);
}

TEST_P(RollingDriver, WheelMeshesTurnAsFarAsTheirWheelsRollInTheFrame) {
    RollingCar c(GetParam().driver);
    c.run(1);
    // Frames half a physics step long: the meshes turn by the frame time, not the step length.
    constexpr float kFrame = vehicletest::kStep / 2;
    for (int frame = 0; frame < 10; ++frame) {
        engine::Quaternion before[4];
        for (int i = 2; i < 4; ++i) before[i] = c.car.meshes[i]->localRotation();
        c.engine.step(kFrame);
        for (int i = 2; i < 4; ++i) {
            const float degrees = c.car.wheels[i]->rpm() / 60 * 360 * kFrame;
            ASSERT_GT(degrees, 5);
            EXPECT_NEAR(angleBetween(before[i], c.car.meshes[i]->localRotation()), degrees, 0.05f)
                << "frame " << frame << ", mesh " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, RollingDriver, ::testing::ValuesIn(kDrivers),
                         [](const auto& instance) { return caseName(instance.param); });

// ---- the two speed limits, with the wheels turning

struct LimitCase {
    const char* name;
    float speedLimit;      // added to the reading
    float magnitudeLimit;  // added to the rigid body's speed
    bool driven;           // the driven wheels get the drive torque
    bool readingCapped;    // the player's reading becomes the speed limit
};

const LimitCase kLimits[] = {
    {"UnderBoth", 1, 1, true, false},
    {"ReadingAtTheLimit", 0, 1, false, true},
    {"ReadingOverTheLimit", -3, 1, false, true},
    {"SpeedAtItsLimit", 1, 0, true, false},
    {"SpeedOverItsLimit", 1, -0.01f, false, true},
};

struct LimitParam {
    DriverCase driver;
    LimitCase limit;
};

class RollingLimits : public ::testing::TestWithParam<LimitParam> {};

TEST_P(RollingLimits, DriveOnlyUnderBothLimits) {
    const DriverCase& d = GetParam().driver;
    const LimitCase& l = GetParam().limit;
    RollingCar c(d.driver);
    c.run(1);
    const engine::WheelCollider& wheel = *c.car.wheels[2];
    const float reading = engine::mathf::roundToEven(readingOf(wheel, wheel.rpm(), d.factor));
    ASSERT_GT(reading, 5);
    const float speedLimit = reading + l.speedLimit;
    c.setLimits(speedLimit, c.car.body->velocity().magnitude() + l.magnitudeLimit);
    for (auto* w : c.car.wheels) w->motorTorque = 7;
    c.physicsStepOnly();

    // Over a limit both drivers let go of the drive.
    EXPECT_EQ(c.motorTorqueFrontLeft(), l.driven ? c.driveTorque() : 0.0f);
    const bool capped = l.readingCapped && d.driver != Driver::Ai;  // the AI's reading is never capped
    EXPECT_EQ(c.reading(), capped ? speedLimit : reading);
}

std::vector<LimitParam> limitParams() {
    std::vector<LimitParam> out;
    for (const DriverCase& d : kDrivers)
        if (d.driver != Driver::SecondScene)
            for (const LimitCase& l : kLimits) out.push_back({d, l});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Cases, RollingLimits, ::testing::ValuesIn(limitParams()), [](const auto& instance) {
    return std::string(instance.param.driver.name) + "_" + instance.param.limit.name;
});

}  // namespace
