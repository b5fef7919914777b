#pragma once
// The game's scenes in build order; index 0 is the name-entry scene.

#include "engine/engine.hpp"

namespace scenes {

void registerAll(engine::SceneRegistry& registry);

// One builder per scene.
void buildTimeChallenge(engine::Engine& e);

}  // namespace scenes
