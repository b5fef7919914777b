#pragma once
// Getting back on the road: a CarRecovery on every car of a race scene, and the player's fade.

#include "scenes/race_scene.hpp"

namespace scenes {

// The recovery on each car, with the race's lines as its checkpoints, and a full-screen black
// image over everything else for the player's car to fade through.
void addRecovery(engine::Engine& e, RaceScene& race);

}  // namespace scenes
