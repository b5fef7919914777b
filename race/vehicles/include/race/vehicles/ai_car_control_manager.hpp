#pragma once
// Switches the AI drivers on at the race start: its object is among those the countdown activates.

#include <vector>

#include "engine/core/game_object.hpp"

class AIcarControlManager : public engine::BehaviourOf<AIcarControlManager> {
public:
    std::vector<engine::GameObject*> aiCarMovement;  // the AI cars

    // Enables the CarEngine of each car, in order.
    void start() override;
};
