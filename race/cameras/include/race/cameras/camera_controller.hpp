#pragma once
// The chase camera, on the camera object it moves: swings behind `car` with damping, rises and
// falls with it, turns to face the car's front when the car reverses fast, and widens the
// camera's field of view with speed. Does nothing while `car` is unset.

#include "engine/game_object.hpp"

class cameraController : public engine::BehaviourOf<cameraController> {
public:
    engine::Transform* car = nullptr;
    float distance = 6.4f;
    float height = 1.4f;
    float rotationDamping = 3;
    float heightDamping = 2;
    float zoomRatio = 0.5f;
    float defaultFOV = 60;

    // Physics step: the wanted heading from the car's heading and its rigid body's velocity (the
    // velocity of the last step), and the field of view from its speed.
    void fixedUpdate() override;
    // After every update: moves toward the wanted heading and height, behind the car, looking at it.
    void lateUpdate() override;

private:
    // Wanted camera angles; only y (the heading, degrees) is used.
    engine::Vector3 rotationVector{};
};
