/*
 * Checks how bodies move under gravity and drag, and how they answer to changes made from outside:
 * a transform set by hand, a moved parent, a switch between kinematic and dynamic, or an object
 * switched off, cloned or destroyed. Tests set up a scene with the fixture's builders, advance it,
 * and compare transforms and velocities with values worked out from the sizes. The last test
 * builds its own engine, because it needs the world to come after the scene and go before it.
 */
#include <cmath>

#include "physics_fixture.hpp"

using engine::Vector3;
using physicstest::kFrame;

namespace {

class RigidbodyTest : public physicstest::PhysicsTest {};

TEST_F(RigidbodyTest, FallsAndComesToRestOnTheGround) {
    ground();
    auto& rb = body("Crate", {0, 3, 0}, {1, 1, 1}, 10);
    run(3);
    EXPECT_NEAR(rb.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(rb.velocity().magnitude(), 0, 0.05f);
}

TEST_F(RigidbodyTest, DragScalesVelocityEachStep) {
    // Without gravity, drag is the only thing that changes the velocity.
    world.setGravity({0, 0, 0});
    auto& rb = body("Puck", {0, 0, 0}, {1, 1, 1});
    rb.setDrag(2);
    rb.setVelocity({10, 0, 0});
    run(10 * kFrame);
    // Each step divides the speed by 1 + 2 * 0.02 = 1.04, so ten steps leave 10 / 1.04^10, about
    // 6.76.
    EXPECT_NEAR(rb.velocity().x, 10 / std::pow(1 + 2 * kFrame, 10), 1e-3f);
}

TEST_F(RigidbodyTest, KinematicBodyHoldsStillAndFollowsItsTransform) {
    auto& rb = body("Lift", {0, 5, 0}, {1, 1, 1});
    rb.setKinematic(true);
    run(1);
    EXPECT_FLOAT_EQ(rb.transform().position().y, 5);
    EXPECT_EQ(rb.velocity(), Vector3::zero());

    rb.transform().setPosition({2, 5, 0});
    // The lift's top is at 5.5 and the crate's underside at 5.7, so it drops 0.2 and rests with
    // its centre at 6.0. It would fall past if the lift's body had stayed at x = 0.
    auto& crate = body("Crate", {2, 6.2f, 0}, {1, 1, 1});
    run(1);
    EXPECT_NEAR(crate.transform().position().y, 6.0f, 0.02f);  // resting on the lift

    rb.setKinematic(false);
    run(0.5f);
    EXPECT_LT(rb.transform().position().y, 4.5f);
}

// Left alone, a kinematic body stays put; moved by a parent, or made kinematic again after
// falling, it is where its transform is at the next step.
TEST_F(RigidbodyTest, KinematicBodyFollowsAMovedParentAndIsPutWhereItIsWhenMadeKinematic) {
    auto& rig = engine.createObject("Rig");
    auto& lift = body("Lift", {0, 5, 0}, {1, 1, 1}, 1);
    lift.transform().setParent(&rig.transform());
    lift.setKinematic(true);
    // Gives the height of the lift's top under the point, or -1 when the ray misses or meets
    // something else; the lift stays far above -1 here.
    auto liftBelow = [&](Vector3 from) {
        engine::RaycastHit hit;
        return world.raycast(from, {0, -1, 0}, 20, hit) && hit.collider->gameObject().name() == "Lift" ? hit.point.y
                                                                                                       : -1.0f;
    };
    run(0.5f);
    EXPECT_NEAR(liftBelow({0, 10, 0}), 5.5f, 1e-4f);
    // Only the parent is moved; the lift's own local position is untouched.
    rig.transform().setPosition({4, 0, 0});
    engine.step(kFrame);
    EXPECT_EQ(liftBelow({0, 10, 0}), -1.0f);
    EXPECT_NEAR(liftBelow({4, 10, 0}), 5.5f, 1e-4f);
    lift.setKinematic(false);
    run(0.3f);
    lift.setKinematic(true);
    engine.step(kFrame);
    const float top = lift.transform().position().y + 0.5f;
    // Confirms that the lift really fell from 5.5, so the next check cannot pass with the old
    // position.
    EXPECT_LT(top, 5.3f);
    EXPECT_NEAR(liftBelow({4, 10, 0}), top, 1e-4f);
    run(0.5f);
    EXPECT_NEAR(lift.transform().position().y + 0.5f, top, 1e-6f);
}

TEST_F(RigidbodyTest, SettingTheTransformTeleportsADynamicBody) {
    ground();
    auto& rb = body("Crate", {0, 0.5f, 0}, {1, 1, 1});
    run(0.2f);
    rb.transform().setPosition({10, 0.5f, 3});
    run(0.2f);
    EXPECT_NEAR(rb.transform().position().x, 10, 0.01f);
    EXPECT_NEAR(rb.transform().position().z, 3, 0.01f);
}

TEST_F(RigidbodyTest, CentreOfMassMovesWithoutMovingTheObject) {
    world.setGravity({0, 0, 0});
    auto& rb = body("Crate", {1, 2, 3}, {1, 1, 1});
    rb.setCenterOfMass({0, 0.4f, 0});
    run(0.1f);
    EXPECT_NEAR((rb.transform().position() - Vector3{1, 2, 3}).magnitude(), 0, 1e-5f);
    EXPECT_NEAR(rb.worldCenterOfMass().y, 2.4f, 1e-5f);
    // Spinning turns the object about the centre of mass, not about its origin.
    rb.setAngularVelocity({0, 0, 3.14159265f});
    run(1);
    // The origin starts 0.4 below the centre of mass at y = 2.4. Pi radians a second for one
    // second is half a turn, which puts it 0.4 above, at 2.8.
    EXPECT_NEAR(rb.transform().position().y, 2.8f, 0.02f);
}

TEST_F(RigidbodyTest, ChildCollidersJoinTheParentBody) {
    ground();
    auto& rb = body("Cart", {0, 2, 0}, {2, 0.2f, 2});
    // The post's underside, 2.6 - 0.5, meets the deck's top at 2.1. It sits 0.6 above the cart's
    // origin, so a cart at rest at 0.1 puts it at 0.7.
    box("Post", {0.8f, 2.6f, 0}, {0.2f, 1, 0.2f}, &rb.gameObject());
    run(3);
    // The cart lands on its deck and the post stays on it: one body.
    EXPECT_NEAR(rb.transform().position().y, 0.1f, 0.03f);
    EXPECT_NEAR(engine.find("Cart/Post")->transform().position().y, 0.7f, 0.03f);
}

TEST_F(RigidbodyTest, SwitchedOffBodyLeavesTheWorldAndComesBack) {
    auto& rb = body("Crate", {0, 10, 0}, {1, 1, 1});
    rb.gameObject().setActive(false);
    run(1);
    EXPECT_FLOAT_EQ(rb.transform().position().y, 10);
    rb.gameObject().setActive(true);
    run(0.5f);
    EXPECT_LT(rb.transform().position().y, 9);
}

TEST_F(RigidbodyTest, ClonesAndDestroyedBodiesAreTakenInAndLetGo) {
    ground();
    auto& rb = body("Crate", {0, 3, 0}, {1, 1, 1});
    auto& copy = engine.instantiate(rb.gameObject());
    // Moved before the first step, so the two crates are not simulated inside each other.
    copy.transform().setPosition({5, 3, 0});
    run(0.5f);
    engine.destroy(rb.gameObject());
    run(3);
    EXPECT_NEAR(copy.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(copy.transform().position().x, 5, 1e-3f);
}

TEST(PhysicsWorldLifetime, WorldMadeAfterTheSceneTakesItIn) {
    engine::Engine engine;
    auto& crate = engine.createObject("Crate");
    crate.transform().setPosition({0, 10, 0});
    crate.addComponent<engine::BoxCollider>();
    crate.addComponent<engine::Rigidbody>();
    {
        // Scoped so that the world is destroyed while the engine and the crate live on.
        engine::PhysicsWorld world(engine);
        engine.step(0.5f);
        EXPECT_LT(crate.transform().position().y, 10);
    }
    EXPECT_EQ(engine.physics(), nullptr);
    engine.step(0.5f);  // the components outlive the world unharmed
}

}  // namespace
