#pragma once
// An aiming point that rises to the player's height and never moves down.

#include "engine/core/game_object.hpp"

class CameraTarget : public engine::BehaviourOf<CameraTarget> {
public:
    engine::Transform* player = nullptr;

    void update() override;
};
