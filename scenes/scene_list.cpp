/*
 * Ties each scene name to the function that builds it; the race names come from race_modes, so
 * other code can use the same constants.
 */
#include "scenes/scenes.hpp"

#include "race/rules/race_modes.hpp"

namespace scenes {

void registerAll(engine::SceneRegistry& registry) {
    registry.add("NameEntry", buildNameEntry);
    registry.add("ModeSelection", buildModeSelection);
    registry.add(race_modes::kTimeChallenge.scene, buildTimeChallenge);
    registry.add(race_modes::kBestTimeAttack.scene, buildBestTimeAttack);
    registry.add(race_modes::kGrandPrix.scene, buildBestTimeAttackNew);
    registry.add("physicsTest", buildPhysicsTest);
}

}  // namespace scenes
