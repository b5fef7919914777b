#pragma once
// Fixed native ad placements beside the road: a big screen on a stand (a Pimp, its objects named
// by the scene) and a wide sign high on a wall (a Pmp, its objects found on itself).

#include <string>

#include "engine/core/game_object.hpp"
#include "engine/core/math.hpp"

namespace scenes {

// A 16:9 screen, 8 metres wide, on two posts, facing `facing` (a level direction towards the
// drivers), with an icon square at its lower left and a caption below it. Returns the stand,
// which carries the Pimp.
engine::GameObject& placeScreen(engine::Engine& e, engine::GameObject& parent, engine::Vector3 foot,
                                engine::Vector3 facing, const std::string& adUnitId);

// A 6 x 1.5 metre sign high on a wall (clear over the barrier) facing `facing`; the sign carries the Pmp, its child 0
// is the icon square and child 1 the caption above the wall. Returns the sign.
engine::GameObject& placeSign(engine::Engine& e, engine::GameObject& parent, engine::Vector3 foot,
                              engine::Vector3 facing, const std::string& adUnitId);

}  // namespace scenes
