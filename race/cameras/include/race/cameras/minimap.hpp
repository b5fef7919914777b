#pragma once
// The minimap camera's component: after every update it stands over the player at its own
// height, looking straight down, turned with the player's heading.

#include "engine/core/game_object.hpp"

class Minimap : public engine::BehaviourOf<Minimap> {
public:
    engine::Transform* player = nullptr;

    void lateUpdate() override;
};
