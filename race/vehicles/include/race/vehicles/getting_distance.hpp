#pragma once
// A readout of one AI car's measured speed.

#include "engine/core/game_object.hpp"

class GettingDistance : public engine::BehaviourOf<GettingDistance> {
public:
    engine::GameObject* aicarMovement = nullptr;  // carries the CarEngine
    float ai1_speed = 0;

    // Copies the driver's aiCurrentSpeed.
    void update() override;
};
