#pragma once
// The minimap: a top-down camera over the player's car in a corner of the screen, showing the
// road on a dark ground, and its frame on the head-up display.

#include "engine/core/game_object.hpp"
#include "engine/render/camera.hpp"

namespace scenes {

// The minimap's camera "MinimapCam", `height` metres above `car`, following it.
engine::Camera& buildMinimapCamera(engine::Engine& e, engine::Transform& car, float height);
// A frame round `camera`'s corner of the screen, on the canvas `hud` (drawn over the scene, it
// takes no taps).
void frameMinimap(engine::Engine& e, engine::GameObject& hud, const engine::Camera& camera);

}  // namespace scenes
