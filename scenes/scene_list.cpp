#include "scenes/scenes.hpp"

namespace scenes {

void registerAll(engine::SceneRegistry& registry) {
    registry.add("timeChallenge", buildTimeChallenge);
}

}  // namespace scenes
