/*
 * Gives each test a fresh engine and physics world, and steps them at a fixed rate. Every builder
 * starts from box(), which makes a game object with a box collider; the others then add a tag, a
 * trigger flag, a rigidbody or wheels. What they return are references and pointers to components
 * the engine holds, so they must not be used once the object is destroyed. Tests build their
 * scene, call run() to let time pass, and then look at the result.
 */
#pragma once
// An engine with a physics world, and builders for the objects the physics tests use.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"

namespace physicstest {

constexpr float kFrame = 1.0f / 50.0f;  // one physics step a frame

// Records the trigger contacts an object receives, as "<receiver> <other object>".
class ContactLog : public engine::BehaviourOf<ContactLog> {
public:
    // The list is borrowed, so it must outlive this component.
    explicit ContactLog(std::vector<std::string>* out) : out_(out) {}
    void onTriggerEnter(engine::Collider& other) override {
        out_->push_back(gameObject().name() + " " + other.gameObject().name());
    }

private:
    std::vector<std::string>* out_;
};

class PhysicsTest : public ::testing::Test {
protected:
    engine::Engine engine;
    // Declared after the engine it is built on, so it is also destroyed first.
    engine::PhysicsWorld world{engine};

    void run(float seconds) {
        // The half rounds to the nearest whole frame, so a quotient just under 25 still gives 25
        // steps; less than half a frame runs none.
        for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) engine.step(kFrame);
    }

    engine::BoxCollider& box(const std::string& name, engine::Vector3 position, engine::Vector3 size,
                             engine::GameObject* parent = nullptr) {
        auto& object = engine.createObject(name, parent);
        object.transform().setPosition(position);
        auto& collider = object.addComponent<engine::BoxCollider>();
        collider.setSize(size);
        return collider;
    }

    engine::BoxCollider& ground(const std::string& tag = "ground") {
        // A box 1 high centred at -0.5 puts the top face at y = 0.
        auto& g = box("Ground", {0, -0.5f, 0}, {400, 1, 400});
        g.gameObject().setTag(tag);
        return g;
    }

    engine::BoxCollider& trigger(const std::string& name, engine::Vector3 position, engine::Vector3 size) {
        auto& t = box(name, position, size);
        t.setTrigger(true);
        return t;
    }

    engine::Rigidbody& body(const std::string& name, engine::Vector3 position, engine::Vector3 size, float mass = 1) {
        auto& collider = box(name, position, size);
        auto& rb = collider.gameObject().addComponent<engine::Rigidbody>();
        rb.setMass(mass);
        return rb;
    }

    // A 1200 kg car on four wheels of radius 0.35 at its origin's height; it rides about 0.5 above
    // flat ground.
    struct Car {
        engine::Rigidbody* body;
        std::vector<engine::WheelCollider*> wheels;  // front left, front right, rear left, rear right
        void drive(float torque) {
            // Each wheel gets the full value, not a share: 100 here means 400 over the car.
            for (auto* w : wheels) w->motorTorque = torque;
        }
        void brake(float torque) {
            for (auto* w : wheels) w->brakeTorque = torque;
        }
        // Steers the front pair only, which relies on the order of `corners` in car().
        void steer(float degrees) { wheels[0]->steerAngle = wheels[1]->steerAngle = degrees; }
    };

    Car car(const std::string& name, engine::Vector3 position) {
        auto& chassis = box(name, position, {1.8f, 0.6f, 4.0f});
        // The box then spans -0.05 to 0.55 about the origin, while the wheels' tops are at 0.35.
        chassis.setCenter({0, 0.25f, 0});  // reaches below the wheels' tops, as car bodies do
        Car c{&chassis.gameObject().addComponent<engine::Rigidbody>(), {}};
        c.body->setMass(1200);
        c.body->setCenterOfMass({0, 0.1f, 0});
        const engine::Vector3 corners[] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
        for (engine::Vector3 corner : corners) {
            auto& w = engine.createObject("Wheel", &chassis.gameObject());
            w.transform().setLocalPosition(corner);
            auto& wheel = w.addComponent<engine::WheelCollider>();
            wheel.radius = 0.35f;
            wheel.suspensionDistance = 0.3f;
            wheel.spring = 20000;
            wheel.damper = 2500;
            wheel.forwardFriction = 2;
            wheel.sidewaysFriction = 2;
            c.wheels.push_back(&wheel);
        }
        return c;
    }
};

}  // namespace physicstest
