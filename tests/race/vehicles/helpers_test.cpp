/*
 * Puts the small vehicle helpers into a real physics world and checks what they leave behind: the
 * kinematic flag of a body, the position of a wheel mesh, log lines and debug lines. Tests build
 * their objects on the shared engine and world, usually step the engine by the fixture's step
 * length, and then read the result back. The ground probe and the start manager are also tested
 * together, since both act on the same rigid body. The path overlay is the exception in how it is
 * driven: its tests call the drawing method themselves.
 */
#include "engine/physics/physics_world.hpp"
#include "race/vehicles/car_control_manager.hpp"
#include "race/vehicles/check_col.hpp"
#include "race/vehicles/ground_check.hpp"
#include "race/vehicles/mapping_wheel_colliders.hpp"
#include "race/vehicles/movement_controls.hpp"
#include "race/vehicles/path.hpp"
#include "vehicle_fixture.hpp"

using engine::Vector3;

namespace {

class HelpersTest : public ::testing::Test {
protected:
    // The engine has to be declared before the world: members are built in this order and the
    // world takes a reference to the engine.
    engine::Engine engine;
    engine::PhysicsWorld world{engine};

    engine::GameObject& slab(const char* tag, Vector3 top) {
        auto& object = engine.createObject(tag);
        object.setTag(tag);
        // The box is 1 high, so its object goes half a unit below the wanted surface: a top at y =
        // 0 puts the object at y = -0.5.
        object.transform().setPosition(top - Vector3{0, 0.5f, 0});
        object.addComponent<engine::BoxCollider>().setSize({10, 1, 10});
        return object;
    }

    // A car body with a ground check, `height` above the origin.
    groundCheck& checkedCar(float height, bool kinematic) {
        auto& car = engine.createObject("Car");
        car.transform().setPosition({0, height, 0});
        // At a height of 0.4 the underside of this 0.6 high box is at 0.4 - 0.3 = 0.1, so the car
        // hovers just clear of a slab whose top is at 0.
        car.addComponent<engine::BoxCollider>().setSize({1.8f, 0.6f, 4});
        car.addComponent<engine::Rigidbody>().setKinematic(kinematic);
        return car.addComponent<groundCheck>();
    }
};

struct GroundCase {
    const char* name;
    const char* tag;  // of the slab under the car at y = 0; nullptr for none
    float height;
    bool kinematicBefore;
    // Expected after a single step. Where it equals kinematicBefore, the probe must leave the flag
    // as it was.
    bool kinematicAfter;
};

class GroundProbe : public HelpersTest, public ::testing::WithParamInterface<GroundCase> {};

TEST_P(GroundProbe, SetsTheBodyKinematicOverGroundOnly) {
    const GroundCase& c = GetParam();
    if (c.tag) slab(c.tag, {0, 0, 0});
    groundCheck& check = checkedCar(c.height, c.kinematicBefore);
    engine.step(vehicletest::kStep);
    // The test never assigns rb, so the component has to find the body on its own object.
    EXPECT_EQ(check.rb, check.getComponent<engine::Rigidbody>());
    EXPECT_EQ(check.rb->isKinematic(), c.kinematicAfter);
}

// The probe reaches 1 down from the car. From 0.4 it ends at -0.6, below the slab's top, and the
// tag decides: "ground" sets the flag, "kerb" clears it. From 1.5 it ends at 0.5 and hits nothing,
// so both starting values are tried to show that a miss changes neither.
INSTANTIATE_TEST_SUITE_P(Cases, GroundProbe,
                         ::testing::Values(GroundCase{"OnGround", "ground", 0.4f, false, true},
                                           GroundCase{"OnAKerb", "kerb", 0.4f, true, false},
                                           GroundCase{"HighAboveGroundStaysDynamic", "ground", 1.5f, false, false},
                                           GroundCase{"HighAboveGroundStaysKinematic", "ground", 1.5f, true, true},
                                           GroundCase{"OverNothing", nullptr, 0.4f, true, true}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(HelpersTest, ProbeIsDrawnAsAGreenLine) {
    slab("ground", {0, 0, 0});
    groundCheck& check = checkedCar(0.4f, false);
    engine.step(vehicletest::kStep);
    ASSERT_FALSE(world.debugLines().lines().empty());
    const auto& line = world.debugLines().lines().back();
    // Read after the step and compared exactly with the line's start, so the body must not move
    // once the probe is drawn.
    Vector3 origin = check.transform().position();
    EXPECT_EQ(line.start, origin);
    EXPECT_NEAR((line.end - (origin - Vector3{0, 1, 0})).magnitude(), 0, 1e-5f);
    EXPECT_EQ(line.color, engine::Color::green());
}

TEST_F(HelpersTest, ReleasedCarIsNoLongerFrozenByTheGround) {
    slab("ground", {0, 0, 0});
    vehicletest::CarParts car = vehicletest::makeCar(engine, "PlayerCar");
    car.root->transform().setPosition({0, 0.4f, 0});
    car.root->addComponent<engine::BoxCollider>().setSize({1.8f, 0.6f, 4});
    auto& check = car.root->addComponent<groundCheck>();
    auto& controls = car.root->addComponent<MovementControls>();
    controls.wc = car.wheels;
    controls.tires = car.meshes;
    controls.leftPointLight = car.left;
    controls.rightPointLight = car.right;
    // The driver starts switched off, so that finding it enabled at the end proves the manager did
    // it.
    controls.setEnabled(false);
    engine.step(vehicletest::kStep);
    // The fixture's body starts out dynamic, so a kinematic body here is the probe's work. Without
    // this check the release below could pass with nothing to release.
    ASSERT_TRUE(car.body->isKinematic());

    auto& start = engine.createObject("PlayerStart").addComponent<carControlManager>();
    start.carMovement = car.root;
    start.allCarsUnfreez = {car.root};
    // 20 steps of 0.02 are 0.4 s for the manager to act. The car is still over the ground, so the
    // probe has to be switched off too, or it could freeze the body again.
    for (int i = 0; i < 20; ++i) engine.step(vehicletest::kStep);
    EXPECT_TRUE(controls.enabled());
    EXPECT_FALSE(check.enabled());
    EXPECT_FALSE(car.body->isKinematic());
}

struct WheelMeshCase {
    const char* name;
    float groundBelow;  // under the wheel collider's centre
    float meshOffset;   // of the mesh's centre from the collider's centre
};

class WheelMesh : public HelpersTest, public ::testing::WithParamInterface<WheelMeshCase> {};

TEST_P(WheelMesh, SitsOnTheGroundOrHangsAtFullExtension) {
    slab("ground", {0, 0, 0});
    auto& holder = engine.createObject("Wheel");
    // The collider's centre is 0.2 above its holder, so lowering the holder by 0.2 puts that
    // centre exactly groundBelow over the slab.
    holder.transform().setPosition({1, GetParam().groundBelow - 0.2f, 0});
    auto& wheel = holder.addComponent<engine::WheelCollider>();
    wheel.center = {0, 0.2f, 0};
    wheel.suspensionDistance = 0.3f;
    wheel.radius = 0.4f;
    auto& mesh = engine.createObject("Tyre");
    mesh.addComponent<mappingWheelColliders>().wc = &wheel;
    engine.step(vehicletest::kStep);
    Vector3 expected{1, GetParam().groundBelow + GetParam().meshOffset, 0};
    EXPECT_NEAR((mesh.transform().position() - expected).magnitude(), 0, 1e-4f);
}

// The wheel reaches 0.3 + 0.4 = 0.7 below its centre. With ground at 0.5 the mesh rests one radius
// above it, at y = 0.4, which is 0.1 under the centre. With ground at 0.8 it is out of reach, and
// the mesh hangs by the full suspension distance of 0.3.
INSTANTIATE_TEST_SUITE_P(Cases, WheelMesh,
                         ::testing::Values(WheelMeshCase{"OnTheGround", 0.5f, -0.1f},
                                           WheelMeshCase{"BeyondReach", 0.8f, -0.3f}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(HelpersTest, ContactProbeLogsThePlayerAndTheFirstAiCar) {
    auto& gate = engine.createObject("Gate");
    auto& box = gate.addComponent<engine::BoxCollider>();
    box.setSize({4, 4, 4});
    box.setTrigger(true);
    gate.addComponent<checkCol>();
    // The cars get no position of their own, so all three start inside the gate's trigger. Being
    // kinematic, they do not fall out of it.
    for (const char* tag : {"playerCar", "AI_1", "AI_2"}) {
        auto& car = engine.createObject(tag);
        car.setTag(tag);
        car.addComponent<engine::BoxCollider>();
        car.addComponent<engine::Rigidbody>().setKinematic(true);
    }
    // The recorder must subscribe before the step, as the contacts are reported during it.
    vehicletest::LogLines log(engine);
    engine.step(vehicletest::kStep);
    // AI_2 is in the trigger as well but must add no line. The comparison also fixes the order of
    // the two messages.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Car Entered", "Sphere Entered"}));
}

TEST_F(HelpersTest, PathOverlayDrawsTheLoopAndTheNodes) {
    auto& pathObject = engine.createObject("Path");
    auto& path = pathObject.addComponent<Path>();
    path.lineColor = {1, 0, 1, 1};
    const Vector3 nodes[] = {{0, 0, 10}, {10, 0, 0}, {0, 0, -10}};
    for (Vector3 p : nodes) engine.createObject("Node", &pathObject).transform().setPosition(p);
    engine.step(vehicletest::kStep);
    path.onDrawGizmos();
    const auto& lines = world.debugLines().lines();
    // Each node adds one path line followed by 48 sphere lines, 147 in all. Node i's path line is
    // therefore at index 49 * i, and it runs from the node before; node 0 is joined to the last
    // one, which closes the loop.
    ASSERT_EQ(lines.size(), 3u * (1 + 48));
    EXPECT_EQ(lines[0].start, nodes[2]);
    EXPECT_EQ(lines[0].end, nodes[0]);
    EXPECT_EQ(lines[49].start, nodes[0]);
    EXPECT_EQ(lines[49].end, nodes[1]);
    for (const auto& l : lines) EXPECT_EQ(l.color, path.lineColor);
    // Every sphere point lies 1 from its node.
    EXPECT_NEAR((lines[1].start - nodes[0]).magnitude(), 1, 1e-5f);
}

// With one node there is no other to come from: the first line starts at the origin, not at the
// node's own {3, 0, 4}.
TEST_F(HelpersTest, SingleNodePathLineStartsAtTheOrigin) {
    auto& pathObject = engine.createObject("Path");
    auto& path = pathObject.addComponent<Path>();
    engine.createObject("Node", &pathObject).transform().setPosition({3, 0, 4});
    path.onDrawGizmos();
    EXPECT_EQ(world.debugLines().lines().front().start, Vector3::zero());
}

}  // namespace
