/*
 * Keeps a pointer to the ad settings and hands it to the ad manager it creates. setAdkitSettings
 * has to run before placeAdManager, or the manager gets null.
 */
#include "adkit/services/vorsa_ad_manager.hpp"
#include "scenes/scenes.hpp"

namespace scenes {

namespace {
VorsaSdkScript::PersistantData* g_adkitSettings = nullptr;
}

void setAdkitSettings(VorsaSdkScript::PersistantData* settings) { g_adkitSettings = settings; }

void placeAdManager(engine::Engine& e) {
    auto& manager = e.createObject("VorsaAdManager").addComponent<VorsaSdkScript::VorsaAdManager>();
    manager.persiData = g_adkitSettings;
}

}  // namespace scenes
