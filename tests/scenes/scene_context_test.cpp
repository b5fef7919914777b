/*
 * Checks that scene code works from the engine handed to it and not from shared state. A test
 * fills in one engine's own data, calls a scenes helper on that engine and compares what comes
 * back. The ad manager keeps class-wide state, so the fixture clears it on both sides of a test.
 */
#include <gtest/gtest.h>

#include "adkit/services/persistant_data.hpp"
#include "adkit/services/vorsa_ad_manager.hpp"
#include "scenes/circuit.hpp"
#include "scenes/scenes.hpp"

namespace {

using VorsaSdkScript::VorsaAdManager;

class SceneContextTest : public testing::Test {
protected:
    SceneContextTest() { VorsaAdManager::resetClassState(); }
    ~SceneContextTest() override { VorsaAdManager::resetClassState(); }
};

TEST_F(SceneContextTest, TheAdManagerGetsTheSettingsOfItsOwnEngine) {
    // Declared before the engines, so they are destroyed after them and the pointers held in the
    // scene contexts stay valid throughout.
    VorsaSdkScript::PersistantData firstSettings, secondSettings;
    engine::Engine first, second;
    first.extension<scenes::SceneContext>().adkitSettings = &firstSettings;
    second.extension<scenes::SceneContext>().adkitSettings = &secondSettings;
    scenes::placeAdManager(first);
    VorsaAdManager::resetClassState();  // one manager per program; here each engine gets its own
    scenes::placeAdManager(second);
    ASSERT_TRUE(first.findObjectOfType<VorsaAdManager>());
    ASSERT_TRUE(second.findObjectOfType<VorsaAdManager>());
    EXPECT_EQ(first.findObjectOfType<VorsaAdManager>()->persiData, &firstSettings);
    EXPECT_EQ(second.findObjectOfType<VorsaAdManager>()->persiData, &secondSettings);
}

TEST_F(SceneContextTest, AssetPathsAreUnderTheEnginesAssetsRoot) {
    engine::Engine e;
    e.application().assetsRoot = "/opt/game/assets";
    EXPECT_EQ(scenes::assetPath(e, "circuits/grand_loop.json"),
              std::filesystem::path("/opt/game/assets/circuits/grand_loop.json"));
}

}  // namespace
