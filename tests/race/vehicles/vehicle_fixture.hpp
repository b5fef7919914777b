#pragma once
// Scene pieces for the vehicle tests: a car with its wheels, meshes, lights and engine sound, and
// a log recorder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"
#include "engine/render/light.hpp"

namespace vehicletest {

constexpr float kStep = 0.02f;

struct LogLines {
    std::vector<std::string> lines;
    engine::Log::Subscription subscription;
    explicit LogLines(engine::Engine& e)
        : subscription(e.log().subscribe(
              [this](const std::string& m, const std::string&, engine::LogType) { lines.push_back(m); })) {}
};

struct CarParts {
    engine::GameObject* root = nullptr;
    engine::Rigidbody* body = nullptr;
    std::vector<engine::WheelCollider*> wheels;
    std::vector<engine::Transform*> meshes;
    engine::Light* left = nullptr;
    engine::Light* right = nullptr;
};

// A car object with a rigid body, four wheel colliders and their meshes, two lights and an
// engine sound; the caller adds the driver.
inline CarParts makeCar(engine::Engine& e, const std::string& name = "Car") {
    CarParts car;
    car.root = &e.createObject(name);
    car.body = &car.root->addComponent<engine::Rigidbody>();
    car.body->setMass(1200);
    car.root->addComponent<engine::AudioSource>();
    for (int i = 0; i < 4; ++i) {
        auto& wheel = e.createObject("Wheel" + std::to_string(i), car.root);
        car.wheels.push_back(&wheel.addComponent<engine::WheelCollider>());
        car.meshes.push_back(&e.createObject("Mesh" + std::to_string(i), car.root).transform());
    }
    car.left = &e.createObject("Left", car.root).addComponent<engine::Light>();
    car.right = &e.createObject("Right", car.root).addComponent<engine::Light>();
    return car;
}

}  // namespace vehicletest
