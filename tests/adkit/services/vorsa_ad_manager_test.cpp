#include "adkit/services/vorsa_ad_manager.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_test_support.hpp"

namespace {

using namespace VorsaSdkScript;

static_assert(static_cast<int>(ImageRatio::Ratio160x600) == 0 && static_cast<int>(ImageRatio::Ratio480x320) == 8 &&
              static_cast<int>(ImageRatio::Ratio240x400) == 12);
static_assert(static_cast<int>(VideoRatio::Ratio970x250) == 5 && static_cast<int>(AudioType::DopllerEffect) == 1 &&
              static_cast<int>(AdType::VideoAds_AvailableSoon) == 3);

class VorsaAdManagerTest : public testing::Test {
protected:
    VorsaAdManagerTest() { VorsaAdManager::resetClassState(); }
    ~VorsaAdManagerTest() override { VorsaAdManager::resetClassState(); }

    std::vector<VorsaAdManager*> managers() {
        std::vector<VorsaAdManager*> found;
        run_.engine().forEachObject([&](engine::GameObject& o) { o.getComponents(found); });
        return found;
    }

    // Registers a scene that holds one object named `objectName` with a manager, at the root or
    // under a root object of its own.
    void addManagerScene(const std::string& scene, const std::string& objectName, bool underARoot = false) {
        run_.engine().scenes().add(scene, [objectName, underARoot](engine::Engine& e) {
            engine::GameObject* parent = underARoot ? &e.createObject(objectName + " Root") : nullptr;
            e.createObject(objectName, parent).addComponent<VorsaAdManager>();
        });
    }

    kit_test::EngineRun run_;
};

TEST_F(VorsaAdManagerTest, TheFirstManagerStaysTheOnlyOneAcrossSceneLoads) {
    addManagerScene("first", "Manager A");
    addManagerScene("second", "Manager B");
    run_.engine().loadSceneNow("first");
    VorsaAdManager* first = VorsaAdManager::instance;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().name(), "Manager A");
    EXPECT_TRUE(first->gameObject().survivesSceneLoad());
    run_.stepFrames(1);

    for (const char* scene : {"second", "first"}) {
        SCOPED_TRACE(scene);
        run_.engine().loadScene(scene);
        run_.stepFrames(2);
        EXPECT_EQ(run_.engine().activeSceneName(), scene);
        EXPECT_EQ(VorsaAdManager::instance, first);
        EXPECT_EQ(managers(), std::vector<VorsaAdManager*>{first});
        EXPECT_NE(run_.engine().find("Manager A"), nullptr);
        EXPECT_EQ(run_.engine().find("Manager B"), nullptr);
    }
}

TEST_F(VorsaAdManagerTest, AManagerWhosePredecessorWasDestroyedRegistersInItsPlace) {
    auto& first = run_.engine().createObject("Manager A").addComponent<VorsaAdManager>();
    ASSERT_EQ(VorsaAdManager::instance, &first);
    run_.engine().destroy(first.gameObject());
    run_.stepFrames(1);

    auto& second = run_.engine().createObject("Manager B").addComponent<VorsaAdManager>();
    EXPECT_EQ(VorsaAdManager::instance, &second);
    EXPECT_TRUE(second.gameObject().survivesSceneLoad());
    run_.stepFrames(1);
    EXPECT_EQ(managers(), std::vector<VorsaAdManager*>{&second});
}

TEST_F(VorsaAdManagerTest, AManagerDestroyedWithItsSceneLeavesThePlaceToTheNextScenesManager) {
    // Only root objects survive scene loads, so a manager below a root goes with its scene.
    addManagerScene("first", "Manager A", true);
    addManagerScene("second", "Manager B", true);
    run_.engine().loadSceneNow("first");
    ASSERT_NE(VorsaAdManager::instance, nullptr);
    run_.stepFrames(1);

    run_.engine().loadScene("second");
    run_.stepFrames(2);
    ASSERT_NE(VorsaAdManager::instance, nullptr);
    EXPECT_EQ(VorsaAdManager::instance->gameObject().name(), "Manager B");
    EXPECT_EQ(managers(), std::vector<VorsaAdManager*>{VorsaAdManager::instance});
}

TEST_F(VorsaAdManagerTest, ACopyOfTheRegisteredManagerRemovesItself) {
    auto& first = run_.engine().createObject("Manager A").addComponent<VorsaAdManager>();
    run_.engine().instantiate(first.gameObject());
    run_.stepFrames(1);
    EXPECT_EQ(VorsaAdManager::instance, &first);
    EXPECT_EQ(managers(), std::vector<VorsaAdManager*>{&first});
}

TEST_F(VorsaAdManagerTest, AFurtherManagerRemovesItsWholeObject) {
    auto& first = run_.engine().createObject("Manager A").addComponent<VorsaAdManager>();
    auto& later = run_.engine().createObject("Manager B");
    run_.engine().createObject("Child", &later);
    later.addComponent<VorsaAdManager>();
    run_.stepFrames(1);
    EXPECT_EQ(VorsaAdManager::instance, &first);
    EXPECT_EQ(run_.engine().find("Manager B"), nullptr);
    EXPECT_EQ(run_.engine().find("Manager B/Child"), nullptr);
}

struct SizeRow {
    ImageRatio ratio;
    float width;
    float height;
};

// Width and height as each size's name gives them.
const std::vector<SizeRow> kSizes = {
    {ImageRatio::Ratio160x600, 160, 600},   {ImageRatio::Ratio250x250, 250, 250},
    {ImageRatio::Ratio300x50, 300, 50},     {ImageRatio::Ratio300x250, 300, 250},
    {ImageRatio::Ratio300x600, 300, 600},   {ImageRatio::Ratio320x50, 320, 50},
    {ImageRatio::Ratio320x100, 320, 100},   {ImageRatio::Ratio320x480, 320, 480},
    {ImageRatio::Ratio480x320, 480, 320},   {ImageRatio::Ratio728x90, 728, 90},
    {ImageRatio::Ratio768x1024, 768, 1024}, {ImageRatio::Ratio1024x768, 1024, 768},
    {ImageRatio::Ratio240x400, 240, 400},
};

TEST(VorsaAdManagerTablesTest, EverySizeHasItsPixelSizeAndAMatchingAspect) {
    const VorsaAdManager manager;
    ASSERT_EQ(manager.dict.size(), kSizes.size());
    ASSERT_EQ(manager.HeightWidth.size(), kSizes.size());
    for (const SizeRow& row : kSizes) {
        SCOPED_TRACE(static_cast<int>(row.ratio));
        const auto [width, height] = manager.HeightWidth.at(row.ratio);
        EXPECT_EQ(width, row.width);
        EXPECT_EQ(height, row.height);
        const auto [first, second] = manager.dict.at(row.ratio);
        EXPECT_FLOAT_EQ(first / second, width / height);
    }
    EXPECT_EQ(manager.HeightWidth.at(ImageRatio::Ratio480x320), (std::pair<float, float>{480, 320}));
    EXPECT_EQ(manager.HeightWidth.at(ImageRatio::Ratio320x480), (std::pair<float, float>{320, 480}));
    EXPECT_EQ(manager.dict.at(ImageRatio::Ratio728x90), (std::pair<float, float>{45.5f, 5.625f}));
}

TEST(VorsaAdManagerTablesTest, TakesTheKitsLayerAndTagNames) {
    const VorsaAdManager manager;
    EXPECT_EQ(AdTagLayerClass::Layer, "m_VorsaAdLayer");
    EXPECT_EQ(AdTagLayerClass::Tag, "m_VorsaAdTag");
    EXPECT_EQ(manager.v_layer, "m_VorsaAdLayer");
    EXPECT_EQ(manager.v_tag, "m_VorsaAdTag");
    EXPECT_FALSE(manager.net.POSTResponse.has_value());
}

}  // namespace
