#include "physics_fixture.hpp"

using engine::Vector3;

namespace {

class RemovalTest : public physicstest::PhysicsTest {
protected:
    // The name of the object hit straight down onto `at` from 5 m above, or "" for a miss.
    std::string hitBelow(Vector3 at) {
        engine::RaycastHit hit;
        return world.raycast(at + Vector3{0, 5, 0}, {0, -1, 0}, 10, hit) ? hit.collider->gameObject().name() : "";
    }
};

TEST_F(RemovalTest, ManyCollidersGoInAnyOrderAndTheOthersStayInTheWorld) {
    constexpr int kCount = 1500;
    std::vector<engine::BoxCollider*> boxes;
    for (int i = 0; i < kCount; ++i)
        boxes.push_back(&box("Box " + std::to_string(i), {2.0f * static_cast<float>(i), 0, 0}, {1, 1, 1}));
    engine.step(physicstest::kFrame);
    // Every third from the front, then every third from the back, in two frames.
    for (int i = 0; i < kCount; i += 3) engine.destroy(boxes[static_cast<size_t>(i)]->gameObject());
    engine.step(physicstest::kFrame);
    for (int i = kCount - 2; i > 0; i -= 3) engine.destroy(boxes[static_cast<size_t>(i)]->gameObject());
    engine.step(physicstest::kFrame);
    for (int i = 0; i < kCount; ++i) {
        const bool kept = i % 3 == 2;
        ASSERT_EQ(hitBelow({2.0f * static_cast<float>(i), 0, 0}), kept ? "Box " + std::to_string(i) : "") << i;
    }
    // The ones left can go too, and new ones come in after them.
    for (int i = 2; i < kCount; i += 3) engine.destroy(boxes[static_cast<size_t>(i)]->gameObject());
    engine.step(physicstest::kFrame);
    box("Late", {4, 0, 0}, {1, 1, 1});
    EXPECT_EQ(hitBelow({2, 0, 0}), "");
    EXPECT_EQ(hitBelow({4, 0, 0}), "Late");
}

TEST_F(RemovalTest, ABodyLetsGoOfItsManyCollidersAndWheels) {
    ground();
    Car car = this->car("Car", {0, 1, 0});
    engine::GameObject& chassis = car.body->gameObject();
    constexpr int kParts = 200;
    std::vector<engine::GameObject*> parts;
    for (int i = 0; i < kParts; ++i) {
        float x = -0.8f + 1.6f * static_cast<float>(i % 20) / 19, z = -1.8f + 3.6f * static_cast<float>(i / 20) / 9;
        auto& part = box("Part " + std::to_string(i), {x, 1.75f, z}, {0.05f, 0.05f, 0.05f}, &chassis);
        if (i % 10 == 0) part.setTrigger(true);
        parts.push_back(&part.gameObject());
    }
    run(1);
    // The parts ride on the body: the ray down onto a kept one hits it.
    for (int i = 0; i < kParts; i += 2) engine.destroy(*parts[static_cast<size_t>(i)]);
    engine.destroy(car.wheels[3]->gameObject());
    run(0.5f);
    const Vector3 at = parts[1]->transform().position();
    EXPECT_EQ(hitBelow(at), "Part 1");
    // Three wheels and the parts left still make one body that rests above the ground.
    EXPECT_GT(chassis.transform().position().y, 0.2f);
    EXPECT_LT(chassis.transform().position().y, 1.5f);
    engine.destroy(chassis);
    run(0.1f);
    EXPECT_EQ(hitBelow(at), "Ground");
}

}  // namespace
