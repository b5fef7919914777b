/*
 * Brings boxes and trigger volumes together and compares the enter messages with an exact list,
 * order included. Each listening object gets a log component that writes to one list shared by the
 * whole test, so the list shows who was told, about whom and in which sequence. Objects that are
 * not listened to can still take part in an overlap but add no entry of their own. Kinematic boxes
 * are moved through their transforms between engine steps, and contacts show up only as those
 * steps run.
 */
#include "physics_fixture.hpp"

using engine::Vector3;
using Contacts = std::vector<std::string>;

namespace {

class TriggerTest : public physicstest::PhysicsTest {
protected:
    // An entry names the listener first and the other object second: where only the pad listens,
    // the entry is "Pad Crate".
    Contacts contacts;

    void listen(engine::GameObject& object) { object.addComponent<physicstest::ContactLog>(&contacts); }

    // A kinematic box moved by its transform.
    engine::Rigidbody& mover(const std::string& name, Vector3 position) {
        auto& rb = body(name, position, {1, 1, 1});
        rb.setKinematic(true);
        listen(rb.gameObject());
        return rb;
    }
};

TEST_F(TriggerTest, OneEnterForBothSidesPerOverlap) {
    auto& gate = trigger("Gate", {0, 0, 0}, {4, 4, 1});
    listen(gate.gameObject());
    auto& car = mover("Car", {0, 0, -5});
    // Carries the car from z = -5 to 5 in steps of 0.1. It overlaps the gate between about -1 and
    // 1, some twenty frames in a row, and still each side may report only once.
    for (int i = 0; i < 100; ++i) {
        car.transform().translate({0, 0, 0.1f});
        engine.step(physicstest::kFrame);
    }
    EXPECT_EQ(contacts, (Contacts{"Gate Car", "Car Gate"}));
}

TEST_F(TriggerTest, DynamicBodyRestingInATriggerEntersOnce) {
    ground();
    auto& pad = trigger("Pad", {0, 0.5f, 0}, {4, 1, 4});
    listen(pad.gameObject());
    body("Crate", {0, 2, 0}, {1, 1, 1});
    run(3);
    EXPECT_EQ(contacts, (Contacts{"Pad Crate"}));
}

struct ReentryCase {
    const char* name;
    // Called with back = false to end the overlap and with true to restore it. A plain function
    // pointer takes only lambdas without captures, so the objects come in as arguments.
    void (*leave)(engine::GameObject& gate, engine::GameObject& car, bool back);
};

class TriggerReentry : public TriggerTest, public ::testing::WithParamInterface<ReentryCase> {};

TEST_P(TriggerReentry, EndsTheOverlapSoTheNextOneIsANewEnter) {
    auto& gate = trigger("Gate", {0, 0, 0}, {4, 4, 4});
    listen(gate.gameObject());
    auto& car = mover("Car", {0, 0, 0});
    run(0.2f);
    GetParam().leave(gate.gameObject(), car.gameObject(), false);
    // These steps let the engine see the two apart before the overlap is restored.
    run(0.2f);
    GetParam().leave(gate.gameObject(), car.gameObject(), true);
    run(0.2f);
    EXPECT_EQ(contacts, (Contacts{"Gate Car", "Car Gate", "Gate Car", "Car Gate"}));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TriggerReentry,
    ::testing::Values(ReentryCase{"TriggerSwitchedOff", [](engine::GameObject& gate, engine::GameObject&,
                                                           bool back) { gate.setActive(back); }},
                      ReentryCase{"CarSwitchedOff",
                                  [](engine::GameObject&, engine::GameObject& car, bool back) { car.setActive(back); }},
                      ReentryCase{"TriggerDisabled",
                                  [](engine::GameObject& gate, engine::GameObject&, bool back) {
                                      gate.getComponent<engine::BoxCollider>()->setEnabled(back);
                                  }},
                      ReentryCase{"CarColliderDisabled",
                                  [](engine::GameObject&, engine::GameObject& car, bool back) {
                                      car.getComponent<engine::BoxCollider>()->setEnabled(back);
                                  }},
                      ReentryCase{"CarDrivenOutAndBack",
                                  [](engine::GameObject&, engine::GameObject& car, bool back) {
                                      // At z = 10 the car is well clear of the gate, which reaches
                                      // only 2 from its centre.
                                      car.transform().setPosition({0, 0, back ? 0.0f : 10.0f});
                                  }}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(TriggerTest, ChildColliderReportsItsOwnTagAndTheBodyHearsToo) {
    auto& gate = trigger("Gate", {0, 0, 0}, {4, 4, 1});
    listen(gate.gameObject());
    auto& car = engine.createObject("Car");
    car.transform().setPosition({0, 0, -5});
    car.addComponent<engine::Rigidbody>().setKinematic(true);
    listen(car);
    auto& flag = box("Flag", {0, 0, -5}, {1, 1, 1}, &car);
    flag.gameObject().setTag("AI1");
    listen(flag.gameObject());
    for (int i = 0; i < 100; ++i) {
        car.transform().translate({0, 0, 0.1f});
        engine.step(physicstest::kFrame);
    }
    // One overlap, three listeners: the gate is told of the child that holds the collider, not of
    // the body above it, then the child hears, and last the body.
    EXPECT_EQ(contacts, (Contacts{"Gate Flag", "Flag Gate", "Car Gate"}));
}

TEST_F(TriggerTest, CollidersWithoutBodiesNeverMeet) {
    auto& gate = trigger("Gate", {0, 0, 0}, {4, 4, 4});
    listen(gate.gameObject());
    box("Wall", {0, 0, 0}, {1, 1, 1});
    trigger("Other", {0, 0, 0}, {1, 1, 1});
    run(0.5f);
    EXPECT_TRUE(contacts.empty());
}

TEST_F(TriggerTest, TriggerOnABodyMeetsStaticColliders) {
    box("Wall", {0, 0, 0}, {1, 4, 4});
    auto& car = mover("Car", {-5, 0, 0});
    // Here the moving side is the trigger. The wall has no body and does not listen, so a single
    // entry is expected.
    car.gameObject().getComponent<engine::BoxCollider>()->setTrigger(true);
    for (int i = 0; i < 100; ++i) {
        car.transform().translate({0.1f, 0, 0});
        engine.step(physicstest::kFrame);
    }
    EXPECT_EQ(contacts, (Contacts{"Car Wall"}));
}

}  // namespace
