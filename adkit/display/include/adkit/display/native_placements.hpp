#pragma once
// Fixed native ad placements: each loads a native ad for the ad unit id the scene gives it, and
// when the ad arrives puts its icon, headline and first image on its objects, registers them and
// from then on logs the ad's clicks, impressions and openings. Pimp takes all its objects from the
// scene; Pmp finds them on its own object. The behaviour is written once, in NativePlacement.

#include <memory>
#include <string>
#include <vector>

#include "adkit/display/hand_over.hpp"
#include "engine/core/game_object.hpp"
#include "engine/nativeads/native_ads.hpp"

namespace engine {
class TextMesh;
}

namespace VorsaSdkScript::Display {

template <class Placement>
class NativePlacement : public engine::BehaviourOf<Placement> {
public:
    NativePlacement() = default;
    NativePlacement(const NativePlacement&) = default;
    // The loader goes first, so no handler of it runs while the rest is taken down.
    ~NativePlacement() override { adLoader.reset(); }

    std::string AdUnitId;         // the outside ad network's ad unit for this placement
    HandOverFlag NativeAdLoaded;  // an ad waits to be applied (set on the client's worker thread)

private:
    std::shared_ptr<engine::nativeads::NativeAd> nativeAd;  // stored before NativeAdLoaded is raised

public:
    engine::GameObject* icon = nullptr;        // shows the ad's icon
    engine::GameObject* text = nullptr;        // the caption: the headline
    std::vector<engine::GameObject*> ImageTx;  // registered as the ad's image; the first shows image 0
    HandOverFlag AdLoaded;                     // true after a load succeeded, false after it failed

    void awake() override;
    void start() override;
    void update() override;

private:
    void RequestNativeAd(const std::string& AdUnitId);
    void HandleUnifiedNativeAdLoaded(const engine::nativeads::AdLoader& sender,
                                     const engine::nativeads::NativeAdEventArgs& args);
    void HandleNativeAdFailedToLoad(const engine::nativeads::AdLoader& sender,
                                    const engine::nativeads::AdFailedToLoadEventArgs& args);
    void OnAdClicked(const engine::nativeads::AdLoader& sender, const engine::nativeads::EventArgs& args);
    void impressionMap(const engine::nativeads::AdLoader& sender, const engine::nativeads::EventArgs& args);
    void adOpening(const engine::nativeads::AdLoader& sender, const engine::nativeads::EventArgs& args);

    OwnLoader<engine::nativeads::AdLoader> adLoader;
};

// All three objects come from the scene; the apply step adds the caption's text mesh.
class Pimp : public NativePlacement<Pimp> {
public:
    void collectObjects() {}
    engine::TextMesh& captionTextMesh(engine::GameObject& caption);
};

// Its own object shows the image (after any the scene listed), child 0 the icon, child 1 (which
// carries a text mesh) the headline.
class Pmp : public NativePlacement<Pmp> {
public:
    void collectObjects();
    engine::TextMesh& captionTextMesh(engine::GameObject& caption);
};

extern template class NativePlacement<Pimp>;
extern template class NativePlacement<Pmp>;

}  // namespace VorsaSdkScript::Display
