#pragma once
// The view button's component: cycles through the four driving views by switching their
// camera objects on and off, 0.01 seconds of game time after each press.

#include "engine/core/game_object.hpp"
#include "engine/core/routine.hpp"

class CameraMode : public engine::BehaviourOf<CameraMode> {
public:
    engine::GameObject* normalCam = nullptr;
    engine::GameObject* farCam = nullptr;
    engine::GameObject* fpCam = nullptr;
    engine::GameObject* fartherCam = nullptr;
    // 0 normal, 1 far, 2 first-person, 3 farther.
    int camMode = 0;

    // The view button: next mode (3 wraps to 0), shown once the short wait is over. Presses in
    // quick succession each apply the mode current when their wait ends.
    void camSwitch();

private:
    engine::Routine ModeChange();
};
