#pragma once
// A smoothed top-down follower: each physics step it moves part of the way to `target` plus
// `offset` and looks straight down, turned with the target's heading.

#include "engine/core/game_object.hpp"

class CameraFollow : public engine::BehaviourOf<CameraFollow> {
public:
    engine::Transform* target = nullptr;
    float smoothSpeed = 10;
    engine::Vector3 offset{};

    void fixedUpdate() override;
};
