#pragma once
// Puts a wheel mesh where its wheel collider's wheel is: on the ground one radius above the
// contact, or hanging at full extension in the air. Sits on the mesh's object and moves it.

#include "engine/core/game_object.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/wheel_collider.hpp"

class mappingWheelColliders : public engine::BehaviourOf<mappingWheelColliders> {
public:
    engine::WheelCollider* wc = nullptr;

    void update() override;

private:
    engine::Vector3 wcCenter;
    engine::RaycastHit hit;
};
