#pragma once
// The game's scenes in build order; index 0 is the name-entry scene.

#include <string>

#include "engine/core/engine.hpp"

namespace VorsaSdkScript {
class PersistantData;
}

namespace scenes {

// What the scene builders take from the program besides the engine: one per engine
// (engine.extension<scenes::SceneContext>()), filled in before the first scene loads. The assets
// root is the engine's (Application::assetsRoot).
struct SceneContext {
    explicit SceneContext(engine::Engine&) {}
    // The ad kit's settings asset that the race scenes' ad manager hands to the billboards; owned
    // by the program.
    VorsaSdkScript::PersistantData* adkitSettings = nullptr;
    // The name of the circuit the last race scene was built on.
    std::string circuit;
};

// The kit's manager object; the first one survives scene loads, later ones remove themselves.
void placeAdManager(engine::Engine& e);
// The developers' log page (GameLog), once per run: it survives scene loads, hidden until opened.
void placeLogPage(engine::Engine& e);
void openLogPage(engine::Engine& e);
// The log console, hidden and kept for the whole run; a second call finds the first one in place.
void placeConsole(engine::Engine& e);
// What the pause panel's log button does: the console's ShowHideConsole(), when there is one.
void toggleConsole(engine::Engine& e);

void registerAll(engine::SceneRegistry& registry);

// One builder per scene.
void buildNameEntry(engine::Engine& e);
void buildModeSelection(engine::Engine& e);
void buildTimeChallenge(engine::Engine& e);
void buildBestTimeAttack(engine::Engine& e);
void buildBestTimeAttackNew(engine::Engine& e);
void buildPhysicsTest(engine::Engine& e);

}  // namespace scenes
