/*
 * Creates the scene's ad manager object and hands it the ad settings kept in SceneContext.
 */
#include "adkit/services/vorsa_ad_manager.hpp"
#include "scenes/scenes.hpp"

namespace scenes {

void placeAdManager(engine::Engine& e) {
    auto& manager = e.createObject("VorsaAdManager").addComponent<VorsaSdkScript::VorsaAdManager>();
    manager.persiData = e.extension<SceneContext>().adkitSettings;
}

}  // namespace scenes
