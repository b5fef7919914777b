/*
 * Checks two car controllers, MovementControls and CarMovementSecondScene, on a hand-assembled car
 * by calling their frame half or physics half directly and reading back wheels, lights and drag.
 * ControlledCar builds and starts the car; a table of BranchCase rows then goes through runBranch,
 * which sets the inputs, overwrites the outputs with a marker value and runs one half. The later
 * tests follow state over several calls, such as the brake strength or the speed from one physics
 * step to the next. Reverse keeps a static instance pointer that outlives a single engine, so its
 * tests reset it before and after they run.
 */
#include <array>

#include "engine/ui/image.hpp"
#include "race/vehicles/car_movement_second_scene.hpp"
#include "race/vehicles/movement_controls.hpp"
#include "race/vehicles/reverse.hpp"
#include "vehicle_fixture.hpp"

using vehicletest::CarParts;
using Lines = std::vector<std::string>;
using Four = std::array<float, 4>;

namespace {

// No expected output in the table is 7, so a value still at 7 shows that the half did not write
// it.
constexpr float kUnset = 7;  // what the wheels, lights and drag hold before the half under test

// A car with a started controller of type C: wcTorqueLength 2, wcDecelerationSpeedLength 3,
// mTorque 1800, limits 100 (reading) and 50 (velocity). No physics world: velocities are set by
// hand and the wheels read 0 rpm.
template <class C>
struct ControlledCar {
    // Declaration order matters: the car is made in the engine and the controller is added to the
    // car's root, so the engine must come first and is destroyed last.
    engine::Engine engine;
    CarParts car = vehicletest::makeCar(engine);
    C& controls = car.root->template addComponent<C>();

    // Parts and limits are filled in before the first step, so the controller's start finds them
    // in place. Anything a test sets by hand therefore comes after start has run.
    ControlledCar() {
        controls.wc = car.wheels;
        controls.tires = car.meshes;
        controls.wcTorqueLength = 2;
        controls.wcDecelerationSpeedLength = 3;
        controls.mTorque = 1800;
        controls.mSpeed = 100;
        controls.mMagnitude = 50;
        controls.leftPointLight = car.left;
        controls.rightPointLight = car.right;
        engine.step(vehicletest::kStep);  // start
    }

    void axes(float vertical, float horizontal) {
        engine.input().setAxis(engine::InputSource::Script, "Vertical", vertical);
        engine.input().setAxis(engine::InputSource::Script, "Horizontal", horizontal);
    }
    // Marks the outputs as untouched. It has to run after the constructor's step and before the
    // half under test, or values written during start would pass for the half's own. mBrake and
    // mTorque are not marked; they keep what the controller holds.
    void preset() {
        for (auto* w : car.wheels) w->motorTorque = w->brakeTorque = kUnset;
        car.left->intensity = car.right->intensity = kUnset;
        car.body->setDrag(kUnset);
    }
    // The physics-step half alone, with the frame time reading as the step length.
    void physicsStep() {
        // The call below bypasses the engine's step, so the frame time has to be set here by hand;
        // otherwise the controller would read whatever the last step left.
        engine.time().deltaTime = engine.time().fixedDeltaTime;
        controls.fixedUpdate();
    }
    // Gathers the four wheels into one array, so that a single comparison covers them and a
    // failure prints them together.
    Four motor() const {
        return {car.wheels[0]->motorTorque, car.wheels[1]->motorTorque, car.wheels[2]->motorTorque,
                car.wheels[3]->motorTorque};
    }
    Four brake() const {
        return {car.wheels[0]->brakeTorque, car.wheels[1]->brakeTorque, car.wheels[2]->brakeTorque,
                car.wheels[3]->brakeTorque};
    }
};

// Frame stands for a call of update(), Step for a call of fixedUpdate().
enum class Half { Frame, Step };
enum class Controller { Main, SecondScene };

// One row of the table. For example, BrakeAtTenWhileTurning brakes fully at speed 10 with turning
// set and expects no wheel written and mBrake at 20, while 10.01 expects 10000 on wheels 0 and 1:
// ten itself still counts as slow.
struct BranchCase {
    const char* name;
    Controller controller;
    Half half;
    float vertical, horizontal;
    float speed;        // of the rigid body
    bool turning;       // left by the last physics step
    bool brakeAllowed;  // left by the last frame
    bool reverse;
    // Expected
    Four motor, brake;
    float left, right;  // light intensities
    float drag;
    // Compared for Step rows alone; the 0 in a Frame row is not checked. Full lock is 25 degrees
    // in these rows, so a horizontal axis of -0.4 gives -10.
    float steer;  // of wheels 0 and 1
    bool turningAfter;
    float mBrake, mTorque;
    Lines log;
};

// A short alias that keeps the table's columns narrow; U in a row means "left as preset".
constexpr float U = kUnset;

// One case a row: its inputs, then what is expected.
// clang-format off
const BranchCase kBranches[] = {
    {"ThrottleFrame", Controller::Main, Half::Frame, 1, 0, 5, false, false, false,
     {2500, 2500, U, U}, {0, 0, U, U}, 0, 0, 0.1f, 0, false, 10000, 2500, {}},
    {"ThrottleStep", Controller::Main, Half::Step, 1, 0, 5, false, false, false,
     {1800, 1800, U, U}, {U, U, U, U}, 20, 20, U, 0, false, 10000, 1800, {}},
    {"BrakeFastWhileTurning", Controller::Main, Half::Frame, -1, 0, 15, true, false, false,
     {0, 0, U, U}, {10000, 10000, U, U}, 20, 20, 0.4f, 0, true, 10000, 1800,
     {"<color=yellow>0</color>", "<color=yellow>0</color>"}},
    {"BrakeSlowGoingStraight", Controller::Main, Half::Frame, -1, 0, 8, false, false, false,
     {0, 0, U, U}, {10000, 10000, U, U}, 20, 20, 0.4f, 0, false, 10000, 1800,
     {"<color=yellow>0</color>", "<color=yellow>0</color>"}},
    {"BrakeSlowWhileTurning", Controller::Main, Half::Frame, -1, 0, 8, true, false, false,
     {U, U, U, U}, {U, U, U, U}, U, U, U, 0, true, 20, 1800, {}},
    {"BrakeAtTenWhileTurning", Controller::Main, Half::Frame, -1, 0, 10, true, false, false,
     {U, U, U, U}, {U, U, U, U}, U, U, U, 0, true, 20, 1800, {}},
    {"BrakeJustOverTenWhileTurning", Controller::Main, Half::Frame, -1, 0, 10.01f, true, false, false,
     {0, 0, U, U}, {10000, 10000, U, U}, 20, 20, 0.4f, 0, true, 10000, 1800,
     {"<color=yellow>0</color>", "<color=yellow>0</color>"}},
    {"HalfBrakeFrameIsNoBrake", Controller::Main, Half::Frame, -0.5f, 0, 5, false, false, false,
     {U, U, U, U}, {U, U, U, U}, U, U, U, 0, false, 10000, 1800, {}},
    {"HalfBrakeStepCoasts", Controller::Main, Half::Step, -0.5f, 0, 5, false, false, false,
     {0, 0, 0, U}, {1000, 1000, 1000, U}, 20, 20, U, 0, false, 10000, 1800, {}},
    {"BrakeStep", Controller::Main, Half::Step, -1, 0, 15, false, true, false,
     {-1800, -1800, U, U}, {U, U, U, U}, 20, 20, U, 0, false, 10000, 1800, {}},
    {"PartThrottleFrame", Controller::Main, Half::Frame, 0.5f, 0, 5, false, false, false,
     {U, U, U, U}, {U, U, U, U}, U, U, U, 0, false, 10000, 1800, {}},
    {"PartThrottleStepCoasts", Controller::Main, Half::Step, 0.5f, 0, 5, false, false, false,
     {0, 0, 0, U}, {1000, 1000, 1000, U}, 20, 20, U, 0, false, 10000, 1800, {}},
    {"SteerSlightlyLeft", Controller::Main, Half::Step, 1, -0.4f, 5, false, false, false,
     {1800, 1800, U, U}, {U, U, U, U}, 0, 0, U, -10, true, 10000, 1800, {}},
    {"FullLeft", Controller::Main, Half::Step, 1, -1, 5, false, false, false,
     {1800, 1800, U, U}, {U, U, U, U}, 0, 0.04f, U, -25, true, 10000, 1800, {}},
    {"FullRight", Controller::Main, Half::Step, 1, 1, 5, false, false, false,
     {1800, 1800, U, U}, {U, U, U, U}, 0.04f, 0, U, 25, true, 10000, 1800, {}},
    {"OverTheVelocityLimit", Controller::Main, Half::Step, 1, 0, 60, false, false, false,
     {0, 0, U, U}, {U, U, U, U}, 20, 20, U, 0, false, 10000, 1800, {}},
    {"ReverseDrive", Controller::Main, Half::Step, 1, 0, 5, false, false, true,
     {-500, -500, U, U}, {U, U, U, U}, 20, 20, U, 0, false, 10000, 1800,
     {"wc[0].steerAngle: 0", "wc[1].steerAngle: 0"}},
    {"SecondSceneThrottleKeepsTorque", Controller::SecondScene, Half::Frame, 1, 0, 5, false, false, false,
     {1800, 1800, U, U}, {0, 0, U, U}, 0, 0, 0.1f, 0, false, 10000, 1800, {}},
    {"SecondSceneBrakeLogsNothing", Controller::SecondScene, Half::Frame, -1, 0, 15, false, false, false,
     {0, 0, U, U}, {10000, 10000, U, U}, 20, 20, 0.4f, 0, false, 10000, 1800, {}},
    {"SecondSceneStepLogsSteering", Controller::SecondScene, Half::Step, 1, -0.4f, 5, false, false, false,
     {1800, 1800, U, U}, {U, U, U, U}, 0, 0, U, -10, true, 10000, 1800,
     {"wc[0].steerAngle: -10", "wc[1].steerAngle: -10"}},
};
// clang-format on

class ControllerBranches : public ::testing::TestWithParam<BranchCase> {};

// Runs one row on a fresh car, so no state passes from row to row. The flags are written after the
// constructor's step, which could otherwise change them.
template <class C>
void runBranch(const BranchCase& c) {
    ControlledCar<C> car;
    // The flag is set for MovementControls alone, and the branch is dropped at compile time for
    // the other type. A row that sets reverse for SecondScene would have no effect.
    if constexpr (std::is_same_v<C, MovementControls>) car.controls.reverse = c.reverse;
    car.axes(c.vertical, c.horizontal);
    car.car.body->setVelocity({0, 0, c.speed});
    car.controls.turning = c.turning;
    car.controls.brakeAllowed = c.brakeAllowed;
    car.preset();
    // Created last before the call, so that messages from setting up the car stay out of the
    // comparison.
    vehicletest::LogLines log(car.engine);
    if (c.half == Half::Frame) car.controls.update();
    else car.physicsStep();

    EXPECT_EQ(car.motor(), c.motor);
    EXPECT_EQ(car.brake(), c.brake);
    EXPECT_FLOAT_EQ(car.car.left->intensity, c.left);
    EXPECT_FLOAT_EQ(car.car.right->intensity, c.right);
    EXPECT_FLOAT_EQ(car.car.body->drag(), c.drag);
    if (c.half == Half::Step) {
        EXPECT_FLOAT_EQ(car.car.wheels[0]->steerAngle, c.steer);
        EXPECT_FLOAT_EQ(car.car.wheels[1]->steerAngle, c.steer);
    }
    EXPECT_EQ(car.controls.turning, c.turningAfter);
    EXPECT_EQ(car.controls.mBrake, c.mBrake);
    EXPECT_EQ(car.controls.mTorque, c.mTorque);
    EXPECT_EQ(log.lines, c.log);
}

// The controller is a template argument but the row is known only at run time, so the choice
// between the two types is made here.
TEST_P(ControllerBranches, WritesWheelsLightsAndDrag) {
    if (GetParam().controller == Controller::Main) runBranch<MovementControls>(GetParam());
    else runBranch<CarMovementSecondScene>(GetParam());
}

// Each row's name becomes part of the test's name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ControllerBranches, ::testing::ValuesIn(kBranches),
                         [](const auto& instance) { return std::string(instance.param.name); });

// The car has been given no velocity, so the velocity limit of 50 is not what withholds the drive
// here.
TEST(CarController, SpeedLimitCapsTheReading) {
    ControlledCar<MovementControls> car;
    car.controls.mSpeed = 0;  // a reading of 0 is not below it
    car.axes(1, 0);
    car.preset();
    car.physicsStep();
    EXPECT_EQ(car.controls.currentSpeed, 0);
    // Over the limit the driven wheels are left without drive.
    EXPECT_EQ(car.motor(), (Four{0, 0, U, U}));
}

TEST(CarController, EngineSoundPitchFollowsTheReading) {
    ControlledCar<MovementControls> car;
    car.axes(0, 0);
    auto* sound = car.car.root->getComponent<engine::AudioSource>();
    EXPECT_TRUE(sound->isPlaying());
    const std::pair<float, float> readings[] = {{0, 0.4f}, {50, 0.9f}, {99, 1.39f}, {100, 0.9f}, {-20, 0.2f}};
    for (auto [reading, pitch] : readings) {
        // The reading is set by hand and the frame half is called alone, so the pitch is judged on
        // exactly this value.
        car.controls.currentSpeed = reading;
        car.controls.update();
        EXPECT_FLOAT_EQ(sound->pitch, pitch) << "reading " << reading;
    }
}

// The weak brake is stored in mBrake, so it would stay at 20 unless a later frame restored it.
// Speed stays at 8 throughout; turning is the one input that changes.
TEST(CarController, SlowTurningBrakeIsWeakOnlyWhileItLasts) {
    ControlledCar<MovementControls> car;
    car.axes(-1, 0);
    car.car.body->setVelocity({0, 0, 8});
    car.controls.turning = true;
    car.controls.update();
    EXPECT_EQ(car.controls.mBrake, 20);
    car.controls.turning = false;
    car.controls.update();
    EXPECT_EQ(car.controls.mBrake, 10000);
    EXPECT_EQ(car.car.wheels[0]->brakeTorque, 10000);
}

// No step is needed here, as the constructor's step has already run start.
TEST(CarController, StartSetsTheCentreOfMass) {
    ControlledCar<CarMovementSecondScene> car;
    EXPECT_EQ(car.car.body->centerOfMass(), (engine::Vector3{0, 0.7f, 0}));
}

TEST(CarController, WheelMeshesSpinAndSteer) {
    ControlledCar<MovementControls> car;
    car.axes(0, -1);
    car.physicsStep();  // steer angles -25
    car.controls.update();
    // Euler angles read back from 0 to 360, so a steer angle of -25 appears as 335. Mesh 2 stays
    // at zero because its wheel is not steered and reads 0 rpm.
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(car.car.meshes[i]->localEulerAngles().y, 335, 1e-3f);
    EXPECT_EQ(car.car.meshes[2]->localEulerAngles(), engine::Vector3::zero());
}

// ---- the reverse button

class ReverseButton : public ::testing::Test {
protected:
    // Reset on both sides: before, so a pointer left by another test is not seen, and after, so
    // later tests do not find a button whose engine is gone.
    void SetUp() override { Reverse::resetStatics(); }
    void TearDown() override { Reverse::resetStatics(); }
};

// The button's flag is true while released and false while held, the opposite of the controller's
// own flag. Pointer events take effect at the next step, which is why the flag is checked both
// before and after it.
TEST_F(ReverseButton, FlagFollowsThePointerFromTheNextFrame) {
    engine::Engine e;
    auto& button = e.createObject("ReverseButton").addComponent<Reverse>();
    EXPECT_EQ(Reverse::instance, &button);
    e.step(vehicletest::kStep);
    EXPECT_TRUE(button.reverse);
    button.onPointerDown();
    EXPECT_TRUE(button.reverse);
    e.step(vehicletest::kStep);
    EXPECT_FALSE(button.reverse);
    button.onPointerUp();
    e.step(vehicletest::kStep);
    EXPECT_TRUE(button.reverse);
    e.destroy(button.gameObject());
    e.step(vehicletest::kStep);
    EXPECT_EQ(Reverse::instance, nullptr);
}

// A destroyed button may clear the static pointer only if it still points to that button;
// otherwise the newer one would be lost.
TEST_F(ReverseButton, DestroyingAnOlderButtonKeepsTheNewerOne) {
    engine::Engine e;
    auto& older = e.createObject("OlderButton").addComponent<Reverse>();
    auto& newer = e.createObject("NewerButton").addComponent<Reverse>();
    ASSERT_EQ(Reverse::instance, &newer);
    e.destroy(older.gameObject());
    e.step(vehicletest::kStep);
    EXPECT_EQ(Reverse::instance, &newer);
}

TEST_F(ReverseButton, HeldButtonDrivesInReverseAndShowsItsPicture) {
    ControlledCar<MovementControls> car;
    auto& buttonObject = car.engine.createObject("ReverseButton");
    auto& image = buttonObject.addComponent<engine::ui::Image>();
    auto& button = buttonObject.addComponent<Reverse>();
    car.controls.reverseButton = &image;
    // Two separate textures, so comparing pointers tells which picture is shown.
    car.controls.revTx = std::make_shared<engine::Texture>(1, 1);
    car.controls.FwdTx = std::make_shared<engine::Texture>(1, 1);
    car.axes(1, 0);
    car.engine.step(vehicletest::kStep);
    EXPECT_FALSE(car.controls.reverse);
    EXPECT_EQ(image.sprite, car.controls.FwdTx);

    button.onPointerDown();
    // The button takes over the pointer's state in its own update, which may come after the car's
    // in the same frame. A second step lets the controller see the change whichever of them
    // updates first.
    car.engine.step(vehicletest::kStep);
    car.engine.step(vehicletest::kStep);
    EXPECT_TRUE(car.controls.reverse);
    EXPECT_EQ(image.sprite, car.controls.revTx);
    car.physicsStep();
    EXPECT_EQ(car.car.wheels[0]->motorTorque, -500);
}

// The fixture has cleared the static pointer and no button is created, so a frame must leave the
// flag as it was set.
TEST_F(ReverseButton, WithoutAButtonTheSceneValueStands) {
    ControlledCar<MovementControls> car;
    car.controls.reverse = true;
    car.engine.step(vehicletest::kStep);
    EXPECT_TRUE(car.controls.reverse);
}

}  // namespace

// A contact's push between two physics steps: the speed grows by at most one step of the guard's
// acceleration, and a speed that falls or grows slowly is left alone.
TEST(CarController, AContactNeverSpeedsTheCarUpBeyondItsDrive) {
    struct Case {
        float before, after, expected;  // metres per second at two steps, and after the guard
    };
    // The first case jumps from 8 to 17.2 and is cut to 8 plus 12 metres per second squared over
    // one step. The rise to 8.1 is within that allowance and the fall to 3 is no gain, so both
    // stay.
    const float step = vehicletest::kStep;
    for (const Case& c : {Case{8, 17.2f, 8 + 12 * step}, Case{8, 8.1f, 8.1f}, Case{8, 3, 3}}) {
        ControlledCar<MovementControls> car;
        car.axes(0, 0);
        car.car.body->setVelocity({0, 0, c.before});
        // This first step gives the guard the earlier speed to compare with; without it the push
        // would have no reference.
        car.physicsStep();
        // The parts 0.6 and 0.8 form a unit direction, so the speed is exactly `after`: 17.2
        // becomes 10.32 sideways and 13.76 forwards. Their ratio of 0.75 must survive the cut.
        car.car.body->setVelocity({c.after * 0.6f, 0, c.after * 0.8f});
        car.physicsStep();
        EXPECT_NEAR(car.car.body->velocity().magnitude(), c.expected, 1e-4f) << c.before << " to " << c.after;
        // The direction stays the push's.
        EXPECT_NEAR(car.car.body->velocity().x / car.car.body->velocity().z, 0.75f, 1e-4f);
    }
}
