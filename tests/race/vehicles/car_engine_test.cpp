/*
 * Checks how an AI car's driver follows its path, limits its drive and reacts to trigger contacts.
 * Driven lays out the car and the path nodes, begin() starts the driver, and a test then places
 * the car by hand and calls physicsStep(). The current node is not read directly: the tests infer
 * it from the sign of the steer angle, negative for a node to the left and positive for one to the
 * right. Node choice, torque and speed limit persist in the driver, so the order of moves and
 * contacts within a test matters.
 */
#include <array>
#include <cmath>

#include "engine/physics/box_collider.hpp"
#include "race/vehicles/ai_car_control_manager.hpp"
#include "race/vehicles/car_engine.hpp"
#include "race/vehicles/getting_distance.hpp"
#include "vehicle_fixture.hpp"

using engine::Vector3;

namespace {

// An AI car at the origin facing +z, its driver started, with a path of the given nodes. No
// physics world: the car goes where the test puts it and its wheels read 0 rpm.
struct Driven {
    engine::Engine engine;
    vehicletest::CarParts car = vehicletest::makeCar(engine, "AI_1");
    engine::GameObject& path = engine.createObject("Path");
    CarEngine& driver = car.root->addComponent<CarEngine>();

    // Leaves the driver unstarted, so a test can still change limits, switch nodes off or disable
    // the driver before begin().
    explicit Driven(const std::vector<Vector3>& nodes) {
        for (size_t i = 0; i < nodes.size(); ++i)
            engine.createObject("Node" + std::to_string(i), &path).transform().setPosition(nodes[i]);
        driver.path = &path.transform();
        driver.wheelCol = car.wheels;
        driver.tyres = car.meshes;
        driver.mAISpeed = 80;
        driver.mAIMagnitude = 20;
        // Makes wheels 0 and 1 the driven ones; the torque tests check that wheel 2 keeps its
        // earlier value.
        driver.wheelColTorqueLength = 2;
        driver.wcAIDecelerationSpeedLength = 1;
    }
    void begin() { engine.step(vehicletest::kStep); }
    void physicsStep() { driver.fixedUpdate(); }
    void moveTo(Vector3 p) { car.root->transform().setPosition(p); }
    float steer() const { return car.wheels[0]->steerAngle; }
    // Calls the trigger handler directly, since no physics world is there to report the contact.
    // The tag is what tells one contact from another.
    void touch(const char* tag) {
        auto& object = engine.createObject(tag);
        object.setTag(tag);
        driver.onTriggerEnter(object.addComponent<engine::BoxCollider>());
    }
};

TEST(CarEngine, SteersTowardTheCurrentNode) {
    Driven d({{10, 0, 10}});
    d.begin();
    d.physicsStep();
    // The node is 10 to the right and 10 ahead, so its sideways share of the distance is 10 /
    // 14.14 = 0.707, and 25 times that is about 17.7 degrees.
    EXPECT_NEAR(d.steer(), 25 * std::sqrt(0.5f), 1e-4f);
    EXPECT_EQ(d.car.wheels[1]->steerAngle, d.steer());
    d.moveTo({20, 0, 0});  // the node now lies ahead-left
    d.physicsStep();
    EXPECT_LT(d.steer(), 0);
}

TEST(CarEngine, AdvancesWithinReachAndLoopsBackToTheFirstNode) {
    Driven d({{3, 0, 10}, {-3, 0, 20}});
    d.begin();
    d.moveTo({3, 0, 9.2f});
    d.physicsStep();  // within 1.0 of node 0: node 1 is next
    // The second step lets the steering use the new node, whether a step steers before or after it
    // checks the distance.
    d.physicsStep();
    EXPECT_LT(d.steer(), 0);
    d.moveTo({-3, 0, 19.5f});
    d.physicsStep();  // node 1 was the last: back to node 0, behind to the right
    // From here node 1 is straight ahead and would give no steering, so a positive angle can only
    // come from node 0.
    d.moveTo({-3, 0, 19});
    d.physicsStep();
    EXPECT_GT(d.steer(), 0);
}

TEST(CarEngine, SingleNodePathKeepsItsNode) {
    Driven d({{0, 0, 10}});
    d.begin();
    // Half a metre from the only node, so the driver reaches it and has to wrap round to the same
    // one. From the next position it lies ahead to the left.
    d.moveTo({0, 0, 9.5f});
    d.physicsStep();
    d.moveTo({5, 0, 5});
    d.physicsStep();
    EXPECT_LT(d.steer(), 0);
}

TEST(CarEngine, NodesAreTheActiveDescendantsDepthFirst) {
    Driven d({{10, 0, 10}, {-10, 0, 10}});
    engine::GameObject& first = *d.engine.find("Path/Node0");
    // Switched off before begin(), so it is already inactive when the driver starts. Node 0 lies
    // to the right and node 1 to the left, which lets the sign tell them apart.
    first.setActive(false);
    d.begin();
    d.physicsStep();
    EXPECT_LT(d.steer(), 0);  // node 1 is the only node
}

// The limits treat equality differently. A reading equal to the speed limit cuts the torque, while
// a velocity equal to its limit does not: (3, 4, 0) has length 5 and still gets 2500, but (3, 4.1,
// 0) is about 5.08 and gets 0.
struct DriveCase {
    const char* name;
    float speedLimit;
    Vector3 velocity;
    float velocityLimit;
    float torque;  // expected on the driven wheels
};

class CarEngineDrive : public ::testing::TestWithParam<DriveCase> {};

TEST_P(CarEngineDrive, GivesTorqueOnlyUnderBothLimits) {
    Driven d({{0, 0, 10}});
    d.driver.mAISpeed = GetParam().speedLimit;
    d.driver.mAIMagnitude = GetParam().velocityLimit;
    d.begin();
    d.car.body->setVelocity(GetParam().velocity);
    for (auto* w : d.car.wheels) w->motorTorque = 7;
    d.physicsStep();
    EXPECT_EQ(d.driver.aiCurrentSpeed, 0);
    EXPECT_EQ(d.car.wheels[0]->motorTorque, GetParam().torque);
    EXPECT_EQ(d.car.wheels[1]->motorTorque, GetParam().torque);
    EXPECT_EQ(d.car.wheels[2]->motorTorque, 7);
}

INSTANTIATE_TEST_SUITE_P(Cases, CarEngineDrive,
                         ::testing::Values(DriveCase{"UnderBoth", 10, {0, 0, 3}, 5, 2500},
                                           DriveCase{"ReadingAtTheSpeedLimit", 0, {0, 0, 3}, 5, 0},
                                           DriveCase{"VelocityAtItsLimit", 10, {3, 4, 0}, 5, 2500},
                                           DriveCase{"VelocityOverItsLimit", 10, {3, 4.1f, 0}, 5, 0}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST(CarEngine, TriggerContactsChangeTorqueAndSpeedLimit) {
    struct Contact {
        const char* tag;
        float torque, speedLimit;
        bool turning;
        float reading;
        std::array<float, 4> motor;
    };
    // The rows are one run, each starting from the state the row before left. While turning is
    // set, a contact adds 300 torque and 200 to the limit: the untagged one goes from 800 and 320
    // to 1100 and 520, and finishLine gives 2800 and 700 instead of 2500 and 500.
    const Contact sequence[] = {
        {"Untagged", 2500, 80, false, 0, {7, 7, 7, 7}},
        {"turningPointEntry", 800, 320, true, 100, {7, 7, 7, 7}},
        {"Untagged", 1100, 520, true, 100, {7, 7, 7, 7}},
        {"finishLine", 2800, 700, true, 0, {500, 500, 7, 7}},
        {"turningPointExit", 2500, 500, false, 0, {2500, 500, 7, 7}},
        {"finishLine", 2500, 500, false, 0, {500, 500, 7, 7}},
        {"Untagged", 2500, 500, false, 0, {500, 500, 7, 7}},
    };
    Driven d({{0, 0, 10}});
    d.begin();
    // Set once, before the loop, so a 7 in a later row means that no contact so far has written to
    // that wheel.
    for (auto* w : d.car.wheels) w->motorTorque = 7;
    for (const Contact& c : sequence) {
        d.touch(c.tag);
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(d.driver.mAITorque, c.torque);
        EXPECT_EQ(d.driver.mAISpeed, c.speedLimit);
        EXPECT_EQ(d.driver.aiTurning, c.turning);
        EXPECT_EQ(d.driver.increment, c.turning);
        EXPECT_EQ(d.driver.aiCurrentSpeed, c.reading);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(d.car.wheels[i]->motorTorque, c.motor[i]) << "wheel " << i;
    }
}

TEST(CarEngine, StartsDisabledUntilTheManagerEnablesIt) {
    Driven d({{0, 0, 10}});
    d.driver.setEnabled(false);
    auto& readout = d.engine.createObject("Readout").addComponent<GettingDistance>();
    readout.aicarMovement = d.car.root;
    d.begin();
    // Still zero because a disabled driver has not run its start, which is what sets the centre of
    // mass.
    EXPECT_EQ(d.car.body->centerOfMass(), Vector3::zero());
    auto& manager = d.engine.createObject("AIStart").addComponent<AIcarControlManager>();
    manager.aiCarMovement = {d.car.root};
    d.begin();
    EXPECT_TRUE(d.driver.enabled());
    EXPECT_EQ(d.car.body->centerOfMass(), (Vector3{0, 0.7f, 0}));
    // Written by hand and read through a direct update(), so no physics step can replace it in
    // between.
    d.driver.aiCurrentSpeed = 42;
    readout.update();
    EXPECT_EQ(readout.ai1_speed, 42);
}

TEST(CarEngine, ReachesANodeOnlyWithinOneMetre) {
    struct Case {
        float distance;  // straight behind node 0
        bool reached;
    };
    const Case cases[] = {{0.5f, true}, {0.999f, true}, {1.0f, false}, {1.5f, false}, {2.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // Built anew for each distance, because a node once reached stays passed.
        Driven d({{3, 0, 10}, {-3, 0, 20}});
        d.begin();
        d.moveTo({3, 0, 10 - c.distance});
        d.physicsStep();
        d.physicsStep();
        // Node 0 lies straight ahead, node 1 ahead to the left.
        if (c.reached) {
            // At 0.5 m, node 1 is 6 to the left and 10.5 ahead, which gives about -12.4 degrees,
            // well clear of the 0 expected for node 0.
            EXPECT_LT(d.steer(), -1);
        } else {
            EXPECT_EQ(d.steer(), 0);
        }
    }
}

}  // namespace
