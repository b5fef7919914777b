#pragma once
// The first-person view's pivot: after every update it takes the car's heading and stays level.

#include "engine/core/game_object.hpp"

class FPSCamTracker : public engine::BehaviourOf<FPSCamTracker> {
public:
    engine::GameObject* theCar = nullptr;
    // The car's world rotation angles as last read, degrees.
    float carX = 0;
    float carY = 0;
    float carZ = 0;

    void lateUpdate() override;
};
