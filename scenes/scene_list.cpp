#include "scenes/scenes.hpp"

namespace scenes {

void registerAll(engine::SceneRegistry& registry) {
    registry.add("NameEntry", buildNameEntry);
    registry.add("ModeSelection", buildModeSelection);
    registry.add("timeChallenge", buildTimeChallenge);
    registry.add("bestTimeAttack", buildBestTimeAttack);
    registry.add("bestTimeAttackNew", buildBestTimeAttackNew);
    registry.add("physicsTest", buildPhysicsTest);
}

}  // namespace scenes
