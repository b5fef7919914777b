#include "scenes/scenes.hpp"

#include "race/rules/race_modes.hpp"

namespace scenes {

namespace {

// Whatever scene the run starts in, the console and the log page are there from its first frame.
template <void (*build)(engine::Engine&)>
void withDevTools(engine::Engine& e) {
    placeLogPage(e);
    placeConsole(e);
    build(e);
}

}  // namespace

void registerAll(engine::SceneRegistry& registry) {
    registry.add("NameEntry", withDevTools<buildNameEntry>);
    registry.add("ModeSelection", withDevTools<buildModeSelection>);
    registry.add(race_modes::kTimeChallenge.scene, withDevTools<buildTimeChallenge>);
    registry.add(race_modes::kBestTimeAttack.scene, withDevTools<buildBestTimeAttack>);
    registry.add(race_modes::kGrandPrix.scene, withDevTools<buildBestTimeAttackNew>);
    registry.add("physicsTest", withDevTools<buildPhysicsTest>);
}

}  // namespace scenes
