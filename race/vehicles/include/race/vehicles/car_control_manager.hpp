#pragma once
// Starts the player's car and releases every car from its ground check at the race start: its
// object is among those the countdown activates.

#include <vector>

#include "engine/core/game_object.hpp"

class carControlManager : public engine::BehaviourOf<carControlManager> {
public:
    engine::GameObject* carMovement = nullptr;        // the player's car
    std::vector<engine::GameObject*> allCarsUnfreez;  // cars to release

    // Enables MovementControls on carMovement; then for each car makes its ground check's rigid
    // body non-kinematic and disables the ground check.
    void start() override;
};
