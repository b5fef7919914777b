#pragma once
// A contact probe: logs "Car Entered" when the player's car enters its trigger and
// "Sphere Entered" for the first AI car.

#include "engine/core/game_object.hpp"

class checkCol : public engine::BehaviourOf<checkCol> {
public:
    void onTriggerEnter(engine::Collider& other) override;
};
