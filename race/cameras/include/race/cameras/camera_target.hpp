#pragma once
// An aiming point that rises to the player's height and never moves down.

#include "engine/engine.hpp"

class CameraTarget : public engine::BehaviourOf<CameraTarget> {
public:
    engine::Transform* player = nullptr;

    void update() override;
};
