#pragma once
// The class-wide race state (lap counters, AI pass counters and their mirrors, waypoint and
// checkpoint state) outlives scene loads. Every race scene starts from program-start values:
// its first object carries a RaceStateReset. The race clock is the countdown's to zero.

#include "engine/core/game_object.hpp"

void resetRaceState();

class RaceStateReset : public engine::BehaviourOf<RaceStateReset> {
public:
    // At creation, before the other objects of the scene wake.
    void awake() override { resetRaceState(); }
};
