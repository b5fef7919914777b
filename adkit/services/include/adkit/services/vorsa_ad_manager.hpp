#pragma once
// The kit's one manager for the whole run: the first one created registers itself and survives
// every scene load; any later one removes its own object. Billboards reach the settings asset
// through VorsaAdManager::instance->persiData.

#include <map>
#include <utility>

#include "adkit/services/ad_types.hpp"
#include "adkit/services/network_call.hpp"
#include "adkit/services/persistant_data.hpp"
#include "engine/core/game_object.hpp"

namespace VorsaSdkScript {

class VorsaAdManager : public engine::BehaviourOf<VorsaAdManager> {
public:
    VorsaAdManager();
    VorsaAdManager(const VorsaAdManager& other);
    ~VorsaAdManager() override;

    static VorsaAdManager* instance;  // the registered manager; nullptr until one registers
    static void resetClassState() { instance = nullptr; }

    PersistantData* persiData = nullptr;  // the settings asset (owned by the game)
    float bidFloor = 0;
    AdType adType = AdType::DisplayAds;
    ImageRatio _ImageRatio = ImageRatio::Ratio160x600;
    VideoRatio _VideoRatio = VideoRatio::Ratio6x5;
    AudioType _AudioType = AudioType::Fixed;
    std::string v_layer;
    std::string v_tag;
    std::map<ImageRatio, std::pair<float, float>> dict;         // aspect: first / second = width / height
    std::map<ImageRatio, std::pair<float, float>> HeightWidth;  // width, height in ad pixels
    NetworkCall net;

    // At creation: the single-instance rule.
    void awake() override;
    // A destroyed manager counts as absent at once, so a manager of the scene being built in its
    // place (its object is freed only after that build) can register.
    void onDestroy() override;

private:
    void unregister();

    engine::GameObject* m_VorsaAdSpace = nullptr;
};

}  // namespace VorsaSdkScript
