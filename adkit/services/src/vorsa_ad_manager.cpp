/*
 * Keeps one manager registered across scene loads and fills its two size tables. awake claims the
 * static pointer or destroys the newcomer's object; onDestroy and the destructor both give the
 * pointer up.
 */
#include "adkit/services/vorsa_ad_manager.hpp"

#include "engine/core/engine.hpp"

namespace VorsaSdkScript {

VorsaAdManager* VorsaAdManager::instance = nullptr;

namespace {
// Aspect pairs in the enumeration's order; 728x90 is divided by 16, not reduced.
constexpr std::pair<float, float> kAspects[kImageRatioCount] = {
    {4, 15}, {1, 1}, {6, 1}, {6, 5}, {1, 2}, {32, 5}, {16, 5}, {2, 3}, {3, 2}, {45.5f, 5.625f}, {3, 4}, {4, 3}, {3, 5}};
}  // namespace

VorsaAdManager::VorsaAdManager() : v_layer(AdTagLayerClass::Layer), v_tag(AdTagLayerClass::Tag) {
    // Relies on the enumerators running from 0 without gaps, in the order of both tables. Entry 0,
    // 160x600, gets the aspect {4, 15}, both sides divided by 40.
    for (int i = 0; i < kImageRatioCount; ++i) dict[static_cast<ImageRatio>(i)] = kAspects[i];
    for (int i = 0; i < kImageRatioCount; ++i) {
        AdSize s = kAdSizes[static_cast<size_t>(i)];
        HeightWidth[static_cast<ImageRatio>(i)] = {static_cast<float>(s.width), static_cast<float>(s.height)};
    }
}

VorsaAdManager::VorsaAdManager(const VorsaAdManager& other) = default;

// Objects that go with the engine get no onDestroy.
VorsaAdManager::~VorsaAdManager() { unregister(); }

void VorsaAdManager::onDestroy() { unregister(); }

void VorsaAdManager::unregister() {
    // The test lets a rejected duplicate be destroyed without clearing the registered manager's
    // pointer. It also makes a second call harmless.
    if (instance == this) instance = nullptr;
}

void VorsaAdManager::awake() {
    if (!instance) {
        instance = this;
        gameObject().dontDestroyOnLoad();
    } else if (instance != this) {
        engine().destroy(gameObject());
    } else {
        gameObject().dontDestroyOnLoad();
    }
}

}  // namespace VorsaSdkScript
