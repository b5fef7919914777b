#pragma once
// Turns its object by 1 degree about the world's vertical axis every frame (so the turn speed
// follows the frame rate): the finish camera's slow circle.

#include "engine/core/game_object.hpp"

class RotateFinish : public engine::BehaviourOf<RotateFinish> {
public:
    void update() override;
};
