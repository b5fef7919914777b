/*
 * Steps small hand-built scenes frame by frame and checks where each camera script puts its
 * object, how it turns it and in which part of the frame it does so. Most tests place a car, run
 * one frame that starts the scripts, then compare the next frame with a value worked out by hand.
 * The chase camera is tested both in an empty scene and among solid boxes that block its view. The
 * view switcher is tested through a log of objects going on and off. A table of hooks then checks
 * every following camera against physics steps, update and lateUpdate, using a probe that must be
 * created before the camera.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/camera.hpp"
#include "race/cameras/camera_controller.hpp"
#include "race/cameras/camera_follow.hpp"
#include "race/cameras/camera_mode.hpp"
#include "race/cameras/camera_target.hpp"
#include "race/cameras/fps_cam_tracker.hpp"
#include "race/cameras/minimap.hpp"
#include "race/cameras/rotate_finish.hpp"

namespace {

// One physics step per frame.
constexpr float kFrame = 0.02f;

using engine::Vector3;

// Heading in degrees, folded into [0, 360).
float heading(const engine::Transform& t) {
    // fmod keeps the sign of its first argument, so -370 gives -10, which the next line turns into
    // 350.
    float y = std::fmod(t.eulerAngles().y, 360.0f);
    return y < 0 ? y + 360 : y;
}

// Measures the short way round, so 359.99 and 0 are 0.01 apart. Plain subtraction of two headings
// would fail at that seam.
float angleGap(float a, float b) { return std::fabs(engine::mathf::deltaAngle(a, b)); }

// The engine must stay the first member: members are initialised in the order they are declared,
// and the references below point at objects it creates.
struct ChaseScene {
    engine::Engine e;
    engine::GameObject& car = e.createObject("car");
    engine::Rigidbody& body = car.addComponent<engine::Rigidbody>();
    engine::GameObject& camObject = e.createObject("chase");
    engine::Camera& camera = camObject.addComponent<engine::Camera>();
    cameraController& chase = camObject.addComponent<cameraController>();
    ChaseScene() {
        body.setKinematic(false);
        chase.car = &car.transform();
    }
};

struct ReverseCase {
    const char* name;
    float carHeading;
    float forwardSpeed;  // along the car's own forward axis
    float expectedHeading;
};

class ChaseReverse : public ::testing::TestWithParam<ReverseCase> {};

TEST_P(ChaseReverse, TurnsOnlyPastTheThreshold) {
    const auto& c = GetParam();
    ChaseScene s;
    s.chase.rotationDamping = 1000;  // take the wanted heading at once
    s.car.transform().setEulerAngles({0, c.carHeading, 0});
    // The velocity is in world axes, so the car's forward speed has to be turned into them. A car
    // at heading 90 with speed -15 moves along -x and has no speed along world z, so the camera
    // must judge reversing along the car's own axis.
    s.body.setVelocity(s.car.transform().forward() * c.forwardSpeed);
    s.e.step(kFrame);  // start
    s.e.step(kFrame);
    EXPECT_LT(angleGap(heading(s.camObject.transform()), c.expectedHeading), 0.01f);
    // The camera stands `distance` away along the wanted heading's back direction.
    const Vector3 offset = s.camObject.transform().position() - s.car.transform().position();
    // For a car at heading 0 reversing past the threshold the expected heading is 180, and
    // -cos(180) is +1: the camera stands `distance` beyond the car's nose and looks back over it.
    const float rad = c.expectedHeading * engine::kDegToRad;
    EXPECT_NEAR(offset.x, -std::sin(rad) * s.chase.distance, 1e-3f);
    EXPECT_NEAR(offset.z, -std::cos(rad) * s.chase.distance, 1e-3f);
}

const ReverseCase kReverse[] = {
    {"Forward", 0, 20, 0},
    {"ReverseAtThreshold", 0, -10.5f, 0},
    {"ReversePastThreshold", 0, -10.6f, 180},
    {"TurnedCarReversingFast", 90, -15, 270},
    {"TurnedCarReversingSlowly", 90, -10, 90},
};

INSTANTIATE_TEST_SUITE_P(Chase, ChaseReverse, ::testing::ValuesIn(kReverse),
                         [](const auto& instance) { return std::string(instance.param.name); });

// From 350 to 10 the short way is 20 degrees through zero. Half of it lands on 0 after one frame,
// and half of the remaining 10 lands on 5 after the next. Blending the raw numbers would give 180
// first.
TEST(Chase, SwingsThroughZeroTheShortWay) {
    ChaseScene s;
    s.chase.rotationDamping = 25;  // 25 x 0.02 s: half the difference per frame
    s.car.transform().setEulerAngles({0, 10, 0});
    s.e.step(kFrame);  // start
    // Camera at heading 350 behind the car.
    const float rad = 350 * engine::kDegToRad;
    s.camObject.transform().setPosition(Vector3{-std::sin(rad), 0, -std::cos(rad)} * 6.4f);
    s.camObject.transform().setEulerAngles({0, 350, 0});
    s.e.step(kFrame);
    EXPECT_LT(angleGap(heading(s.camObject.transform()), 0), 0.01f);
    s.e.step(kFrame);
    EXPECT_LT(angleGap(heading(s.camObject.transform()), 5), 0.01f);
}

TEST(Chase, DampedHeightAndFieldOfView) {
    ChaseScene s;
    s.chase.heightDamping = 10;  // t = 0.2 per frame
    // Far from the default of 60, so the exact check after the second frame shows that the base
    // value is set outright and not eased toward.
    s.camera.fieldOfView = 30;
    s.car.transform().setPosition({0, 2, 0});
    s.e.step(kFrame);  // start; the first physics step comes with the next frame
    // From height 0 toward 2 + 1.4.
    EXPECT_NEAR(s.camObject.transform().position().y, 0.2f * 3.4f, 1e-4f);
    s.e.step(kFrame);
    EXPECT_EQ(s.camera.fieldOfView, s.chase.defaultFOV);  // standing still: exactly the default

    // The speed is the length of the vector, 5. The view widens from the default by speed x 0.5 x
    // frame time, so one frame gives 60.05.
    s.body.setVelocity({3, 0, 4});
    s.e.step(kFrame);
    EXPECT_FLOAT_EQ(s.camera.fieldOfView, 60 + 5 * 0.5f * 0.02f);
}

TEST(Chase, WithoutACarNothingMoves) {
    ChaseScene s;
    s.chase.car = nullptr;
    s.camObject.transform().setPosition({1, 2, 3});
    s.camera.fieldOfView = 45;
    s.e.step(kFrame);
    EXPECT_EQ(s.camObject.transform().position(), (Vector3{1, 2, 3}));
    EXPECT_EQ(s.camera.fieldOfView, 45);
}

// The chase camera in a physics world, behind a car that stands still at the origin facing +z
// (its wanted spot: 6.4 behind, 1.4 above).
struct ChaseInAWorld {
    engine::Engine e;
    engine::PhysicsWorld& world = e.extension<engine::PhysicsWorld>();
    engine::GameObject& car = e.createObject("car");
    engine::GameObject& camObject = e.createObject("chase");
    cameraController& chase = camObject.addComponent<cameraController>();
    ChaseInAWorld() {
        // A kinematic body is not moved by gravity or contacts, so the car stays at the origin
        // however many frames run.
        car.addComponent<engine::Rigidbody>().setKinematic(true);
        car.addComponent<engine::BoxCollider>().setSize({1.8f, 0.7f, 4.2f});
        camObject.addComponent<engine::Camera>();
        // Starts on the wanted spot, so with a clear view there is nothing left to ease and any
        // movement comes from an obstacle.
        camObject.transform().setPosition({0, 1.4f, -6.4f});
        chase.car = &car.transform();
    }
    // A solid box, not on a body (a wall, or a car standing there).
    engine::GameObject& box(Vector3 at, Vector3 size) {
        auto& obj = e.createObject("box");
        obj.transform().setPosition(at);
        obj.addComponent<engine::BoxCollider>().setSize(size);
        return obj;
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) e.step(kFrame);
    }
    Vector3 camera() const { return camObject.transform().position(); }
    // Both vectors have length 1, so their dot product is the cosine of the angle between them.
    // Above 0.999 means within about 2.6 degrees.
    bool looksAtTheCar() const {
        const Vector3 toCar = (car.transform().position() - camera()).normalized();
        return Vector3::dot(toCar, camObject.transform().forward()) > 0.999f;
    }
};

TEST(ChaseClearView, WithNothingInBetweenTheCameraTakesItsOwnSpot) {
    ChaseInAWorld s;
    s.run(5);
    EXPECT_NEAR(Vector3::distance(s.camera(), {0, 1.4f, -6.4f}), 0, 1e-4f);
}

TEST(ChaseClearView, RisesOverACarCloseBehind) {
    ChaseInAWorld s;
    // The box reaches from z = -8.1 to -3.9 with its top at 0.8, right under the wanted spot. A
    // straight line from the car's origin to that spot is only about 0.85 high at the box's front
    // edge. The camera is expected to answer by going up, keeping its distance in z.
    s.box({0, 0, -6}, {1.8f, 1.6f, 4.2f});
    s.run(5);
    EXPECT_GT(s.camera().y, 1.4f + 2);
    EXPECT_NEAR(s.camera().z, -6.4f, 1e-3f);
    EXPECT_TRUE(s.looksAtTheCar());
}

TEST(ChaseClearView, DrawsInInFrontOfAHighWall) {
    ChaseInAWorld s;
    // The wall's top is at y = 10, so rising is no way out here. Its near face is at z = -3.75,
    // and the camera must stay at least 0.3 in front of that, beyond -3.45.
    s.box({0, 0, -4}, {30, 20, 0.5f});
    s.run(5);
    EXPECT_GT(s.camera().z, -4 + 0.25f + 0.3f) << "in front of the wall, clear of the near plane";
    EXPECT_LT(s.camera().z, -1.2f) << "behind the car's middle";
    EXPECT_TRUE(s.looksAtTheCar());
}

TEST(ChaseClearView, TheChaseGoesOnFromItsOwnSpotAndEasesBackThere) {
    // Slow height damping, so the height still climbs while the view is blocked: the course it
    // takes must be the one a clear view would have had.
    ChaseInAWorld blocked, clear;
    // Both scenes get the same start, height 0 with 3.4 wanted, so the wall is the only difference
    // between them.
    for (ChaseInAWorld* s : {&blocked, &clear}) {
        s->chase.heightDamping = 0.5f;
        s->car.transform().setPosition({0, 2, 0});
        s->camObject.transform().setPosition({0, 0, -6.4f});
    }
    auto& wall = blocked.box({0, 0, -4}, {30, 40, 0.5f});
    blocked.run(40);
    clear.run(40);
    // Confirms that the wall did push the camera forward. Without this the comparison at the end
    // could pass with no obstruction ever felt.
    EXPECT_GT(blocked.camera().z, -4);
    wall.setActive(false);
    blocked.run(80);
    clear.run(80);
    EXPECT_NEAR(Vector3::distance(blocked.camera(), clear.camera()), 0, 1e-3f);
    // Each frame closes 0.5 x 0.02 = 1 % of the height gap. After 120 frames about 3.4 x 0.99^120
    // = 1.0 is left, so the camera is near 2.4. Had it already arrived, a chase that restarted
    // from the blocked position would end in the same place and go unnoticed.
    EXPECT_LT(clear.camera().y, 3.4f - 0.5f) << "still climbing: the check above means something";
}

// Records the order in which the view objects come on and go off.
class ViewLog : public engine::BehaviourOf<ViewLog> {
public:
    // The views all write to one list owned by the scene, so the order across different objects is
    // kept, not just within each.
    ViewLog(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    std::vector<std::string>* log;
    std::string name;
    void onEnable() override { log->push_back(name + "+"); }
    void onDisable() override { log->push_back(name + "-"); }
};

struct ViewScene {
    engine::Engine e;
    std::vector<std::string> log;
    CameraMode* mode = nullptr;
    engine::GameObject* views[4] = {};
    ViewScene() {
        const char* names[] = {"normal", "far", "fp", "farther"};
        for (int i = 0; i < 4; ++i) {
            views[i] = &e.createObject(names[i]);
            views[i]->addComponent<ViewLog>(&log, names[i]);
            // Only the first view is on, which matches the mode number 0 that the switcher starts
            // with.
            views[i]->setActive(i == 0);
        }
        mode = &e.createObject("ViewModes").addComponent<CameraMode>();
        mode->normalCam = views[0];
        mode->farCam = views[1];
        mode->fpCam = views[2];
        mode->fartherCam = views[3];
        e.step(kFrame);
        // Creating the views and switching three of them off has already been logged. The tests
        // want only what follows.
        log.clear();
    }
    // Lists every active view, each followed by a space, so two views on at once would show up as
    // two names and fail the comparison.
    std::string shown() const {
        std::string s;
        for (auto* v : views)
            if (v->activeSelf()) s += v->name() + " ";
        return s;
    }
};

TEST(CameraMode, SwitchesAfterTheShortWaitAndCyclesBack) {
    ViewScene s;
    // The mode number moves at once, while the objects follow only when the wait is over. One
    // frame of 0.02 s is long enough for that.
    s.mode->camSwitch();
    EXPECT_EQ(s.mode->camMode, 1);
    EXPECT_EQ(s.shown(), "normal ");  // not before the wait
    s.e.step(kFrame);
    EXPECT_EQ(s.shown(), "far ");
    const char* expected[] = {"fp ", "farther ", "normal "};
    for (const char* view : expected) {
        s.mode->camSwitch();
        s.e.step(kFrame);
        EXPECT_EQ(s.shown(), view);
    }
    EXPECT_EQ(s.mode->camMode, 0);
}

TEST(CameraMode, FirstPersonComesOnAfterTheOthersGoOff) {
    ViewScene s;
    // Sets up far view by hand. The number and the active object must agree, because the switch
    // counts on from the number.
    s.mode->camMode = 1;
    s.views[0]->setActive(false);
    s.views[1]->setActive(true);
    s.log.clear();
    s.mode->camSwitch();
    s.e.step(kFrame);
    EXPECT_EQ(s.log, (std::vector<std::string>{"far-", "fp+"}));
    s.mode->camSwitch();
    s.e.step(kFrame);
    EXPECT_EQ(s.log, (std::vector<std::string>{"far-", "fp+", "fp-", "farther+"}));
}

TEST(CameraMode, APressDuringPauseActsAfterResuming) {
    ViewScene s;
    // The wait runs on scaled time, so ten frames at scale 0 bring it no nearer to its end. The
    // press is kept and takes effect in the first frame after resuming.
    s.e.setTimeScale(0);
    s.mode->camSwitch();
    for (int i = 0; i < 10; ++i) s.e.step(kFrame);
    EXPECT_EQ(s.shown(), "normal ");
    s.e.setTimeScale(1);
    s.e.step(kFrame);
    EXPECT_EQ(s.shown(), "far ");
}

TEST(CameraMode, TwoQuickPressesBothShowTheLatestMode) {
    ViewScene s;
    // Two waits are pending when the frame runs, and the mode is already 2. Each shows the mode
    // current at its end and not the one at its press, so the second finds nothing to change and
    // the log has just two entries.
    s.mode->camSwitch();
    s.mode->camSwitch();
    s.e.step(kFrame);
    EXPECT_EQ(s.mode->camMode, 2);
    EXPECT_EQ(s.shown(), "fp ");
    EXPECT_EQ(s.log, (std::vector<std::string>{"normal-", "fp+"}));  // the far view never showed
}

TEST(CameraTarget, RisesToTheCarButNeverDrops) {
    engine::Engine e;
    auto& car = e.createObject("car");
    auto& target = e.createObject("target").addComponent<CameraTarget>();
    target.player = &car.transform();
    target.transform().setPosition({4, 0, 5});
    // Only the height is taken from the car: x and z keep the target's own 4 and 5. The height is
    // the larger of the two, so 0 rises to 2.5 and a car at 1 then changes nothing.
    car.transform().setPosition({0, 2.5f, 0});
    e.step(kFrame);
    EXPECT_EQ(target.transform().position(), (Vector3{4, 2.5f, 5}));
    car.transform().setPosition({0, 1, 0});
    e.step(kFrame);
    EXPECT_EQ(target.transform().position(), (Vector3{4, 2.5f, 5}));
}

TEST(Minimap, StandsOverThePlayerLookingDown) {
    engine::Engine e;
    auto& car = e.createObject("car");
    car.transform().setPosition({10, 1, -3});
    // The pitch of 5 must not reach the map, which still looks straight down. Only the heading of
    // 120 turns it, and its own height of 80 is kept.
    car.transform().setEulerAngles({5, 120, 0});
    auto& map = e.createObject("minimap").addComponent<Minimap>();
    map.player = &car.transform();
    map.transform().setPosition({0, 80, 0});
    e.step(kFrame);
    EXPECT_EQ(map.transform().position(), (Vector3{10, 80, -3}));
    const Vector3 look = map.transform().forward();
    EXPECT_NEAR(look.y, -1, 1e-5f);
    EXPECT_LT(angleGap(heading(map.transform()), 120), 0.01f);
}

TEST(CameraFollow, ClosesPartOfTheGapEachStep) {
    engine::Engine e;
    auto& car = e.createObject("car");
    car.transform().setPosition({10, 0, 0});
    auto& follow = e.createObject("follow").addComponent<CameraFollow>();
    follow.target = &car.transform();
    follow.offset = {0, 20, 0};
    e.step(kFrame);  // start
    e.step(kFrame);  // t = 10 x 0.02 = 0.2
    // A fifth of the gap is closed in the one physics step so far: 0.2 x 10 = 2 across and 0.2 x
    // 20 = 4 up. The camera already looks straight down while still 8 short of the car, so its
    // direction is fixed and not aimed at the target.
    const Vector3 p = follow.transform().position();
    EXPECT_NEAR(p.x, 2, 1e-5f);
    EXPECT_NEAR(p.y, 4, 1e-5f);
    EXPECT_NEAR(follow.transform().forward().y, -1, 1e-5f);
}

TEST(FPSCamTracker, FollowsTheHeadingAndStaysLevel) {
    engine::Engine e;
    auto& car = e.createObject("car");
    // All three angles are set so that each can be told apart. The script records pitch and
    // heading, but the pivot itself takes on only the heading and stays level.
    car.transform().setEulerAngles({12, 75, -8});
    auto& pivot = e.createObject("pivot").addComponent<FPSCamTracker>();
    pivot.theCar = &car;
    e.step(kFrame);
    EXPECT_NEAR(pivot.carY, 75, 1e-3f);
    EXPECT_NEAR(pivot.carX, 12, 1e-3f);
    const Vector3 angles = pivot.transform().eulerAngles();
    EXPECT_LT(angleGap(angles.x, 0), 1e-3f);
    EXPECT_LT(angleGap(angles.z, 0), 1e-3f);
    EXPECT_LT(angleGap(angles.y, 75), 1e-3f);
}

TEST(RotateFinish, OneDegreePerFrameWhateverTheFrameTime) {
    engine::Engine e;
    auto& spin = e.createObject("finish").addComponent<RotateFinish>();
    e.step(kFrame);  // start
    // Frame times alternate between 5 and 100 ms, so a turn scaled by time would not come to a
    // whole degree per frame. The starting frame turns too, which makes 31 and not 30.
    for (int i = 0; i < 30; ++i) e.step(i % 2 ? 0.1f : 0.005f);
    EXPECT_LT(angleGap(heading(spin.transform()), 31), 1e-2f);
}

// ---- which hook each camera runs in

// What a camera object looks like at one moment: where it stands, how it is turned, its view.
struct Look {
    Vector3 position;
    engine::Quaternion rotation;
    float fieldOfView;
    // Compares exactly, so the smallest movement counts as a change and an untouched camera must
    // be bit-for-bit the same value.
    bool operator==(const Look&) const = default;
};

// Objects without a camera component report a view of 0 each time, so for them only position and
// rotation can differ.
Look lookOf(engine::GameObject& o) {
    const auto* camera = o.getComponent<engine::Camera>();
    return {o.transform().position(), o.transform().rotation(), camera ? camera->fieldOfView : 0};
}

// Created before the camera, so within a frame its update runs after the physics steps and before
// every other update, its lateUpdate after every update and before every other lateUpdate.
class PhaseProbe : public engine::BehaviourOf<PhaseProbe> {
public:
    engine::GameObject* watched = nullptr;
    Look afterSteps{}, afterUpdates{};
    void update() override { afterSteps = lookOf(*watched); }
    void lateUpdate() override { afterUpdates = lookOf(*watched); }
};

struct HookCase {
    const char* name;
    // Adds the camera component to `camera`, following `car`.
    void (*attach)(engine::GameObject& camera, engine::GameObject& car);
    // Where the camera changes within one frame.
    bool inSteps, inUpdate, inLateUpdate;
};

// The lambdas capture nothing, which lets them be stored as plain function pointers. The chase
// camera is the one entry that changes in two parts of the frame, in the physics steps and again
// in lateUpdate.
const HookCase kHooks[] = {
    {"ChaseCamera",
     [](engine::GameObject& cam, engine::GameObject& car) {
         cam.addComponent<engine::Camera>();
         cam.addComponent<cameraController>().car = &car.transform();
     },
     true, false, true},
    {"CameraFollow",
     [](engine::GameObject& cam, engine::GameObject& car) {
         auto& f = cam.addComponent<CameraFollow>();
         f.target = &car.transform();
         f.offset = {0, 20, 0};
     },
     true, false, false},
    {"CameraTarget",
     [](engine::GameObject& cam, engine::GameObject& car) {
         cam.addComponent<CameraTarget>().player = &car.transform();
     },
     false, true, false},
    {"FPSCamTracker",
     [](engine::GameObject& cam, engine::GameObject& car) { cam.addComponent<FPSCamTracker>().theCar = &car; }, false,
     false, true},
    {"Minimap",
     [](engine::GameObject& cam, engine::GameObject& car) { cam.addComponent<Minimap>().player = &car.transform(); },
     false, false, true},
    {"RotateFinish", [](engine::GameObject& cam, engine::GameObject&) { cam.addComponent<RotateFinish>(); }, false,
     true, false},
};

class CameraHooks : public ::testing::TestWithParam<HookCase> {};

TEST_P(CameraHooks, ChangeTheViewOnlyInTheirOwnPartOfTheFrame) {
    engine::Engine e;
    // Must come before the camera object, because the probe's place in the update order is what
    // separates the phases.
    auto& probe = e.createObject("probe").addComponent<PhaseProbe>();
    auto& car = e.createObject("car");
    auto& body = car.addComponent<engine::Rigidbody>();
    body.setKinematic(false);
    auto& cam = e.createObject("camera");
    probe.watched = &cam;
    GetParam().attach(cam, car);
    e.step(kFrame);  // start

    // The car jumps, turns and speeds up between frames, so every camera has something to follow.
    car.transform().setPosition({5, 3, 7});
    car.transform().setEulerAngles({0, 40, 0});
    body.setVelocity({0, 0, 12});
    const Look before = lookOf(cam);
    e.step(kFrame);  // one physics step
    // The frame is cut at two points, and each piece is compared with the one before it. Matching
    // against the flag checks both ways: a change where one is expected, and none where it is not.
    EXPECT_EQ(probe.afterSteps != before, GetParam().inSteps);
    EXPECT_EQ(probe.afterUpdates != probe.afterSteps, GetParam().inUpdate);
    EXPECT_EQ(lookOf(cam) != probe.afterUpdates, GetParam().inLateUpdate);

    // A frame too short for a physics step.
    car.transform().setPosition({-4, 6, 2});
    car.transform().setEulerAngles({0, 100, 0});
    body.setVelocity({0, 0, 30});
    const Look still = lookOf(cam);
    // A quarter of a step, 0.005 s, does not fill a physics step, so a camera that moves only in
    // steps must stand still although the car has jumped. The others must still move.
    e.step(kFrame / 4);
    EXPECT_EQ(probe.afterSteps, still);
    EXPECT_EQ(lookOf(cam) != still, GetParam().inUpdate || GetParam().inLateUpdate);
}

INSTANTIATE_TEST_SUITE_P(Cameras, CameraHooks, ::testing::ValuesIn(kHooks),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST(RotateFinish, TurnsAboutTheWorldsVerticalEvenWhenTilted) {
    engine::Engine e;
    auto& spin = e.createObject("finish").addComponent<RotateFinish>();
    spin.transform().setEulerAngles({30, 0, 20});  // the finish camera looks down on the car
    const engine::Quaternion start = spin.transform().rotation();
    for (int i = 0; i < 90; ++i) e.step(kFrame);
    // Multiplying on the left turns about the world's vertical. On the right it would turn about
    // the object's own tilted axis and end somewhere else. The angle is one degree for each of the
    // 90 frames.
    const engine::Quaternion expected = engine::Quaternion::angleAxis(90, Vector3::up()) * start;
    // Compares turned axes and not the quaternions themselves, since q and -q are the same
    // rotation with different numbers.
    const Vector3 axes[] = {Vector3::forward(), Vector3::up(), Vector3::right()};
    for (Vector3 axis : axes) {
        const Vector3 got = spin.transform().rotation() * axis;
        const Vector3 want = expected * axis;
        EXPECT_NEAR(got.x, want.x, 1e-3f);
        EXPECT_NEAR(got.y, want.y, 1e-3f);
        EXPECT_NEAR(got.z, want.z, 1e-3f);
    }
}

}  // namespace
