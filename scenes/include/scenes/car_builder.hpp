#pragma once
// The race cars: a body (scenes/car_body_builder.hpp) on four wheel colliders with visible wheels,
// rear lights, a ground check, and the player's controller or an AI driver.

#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "race/replay/replay.hpp"
#include "race/vehicles/car_engine.hpp"
#include "race/vehicles/movement_controls.hpp"
#include "scenes/circuit_builder.hpp"

namespace scenes {

struct CarParts {
    engine::GameObject* root = nullptr;
    std::vector<engine::WheelCollider*> wheels;  // front left, front right, rear left, rear right
    std::vector<engine::Transform*> tyres;
};

struct CarStyle {
    int number = 0;        // the racing number on the doors and roof; 0 for none
    bool cockpit = false;  // a dashboard inside, for the first-person view
};

// `tag` is the car tag ("playerCar", "AI_1" ...); `sensorTag`, when set, tags a child collider
// that the one-lap race's AI finish lines count ("AI1" ...).
CarParts buildCar(engine::Engine& e, const char* name, const char* tag, const Pose& pose, engine::Color paint,
                  const char* sensorTag = nullptr, const CarStyle& style = {});
// The player's controller (disabled until the start), engine sound and indicator lights.
MovementControls& addPlayerControls(engine::Engine& e, CarParts& car);
// An AI driver (disabled until the start) following `path`.
CarEngine& addAiDriver(CarParts& car, engine::Transform& path, float speedLimit);
// The ghost of a recorded lap: the body and wheels of a car, translucent (blended, drawn after the
// opaque surfaces), without a body or colliders, driven through the lap's poses by a GhostCar.
engine::GameObject& buildGhostCar(engine::Engine& e, std::vector<replay::Pose> lap);

}  // namespace scenes
