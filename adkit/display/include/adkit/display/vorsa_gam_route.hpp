#pragma once
// The native route for code that puts a native ad onto objects of its own choosing: InitializeAd
// loads an ad for an ad unit; LoadAd, called from the caller's own per-frame work, applies an ad
// that arrived, once.

#include <memory>
#include <string>
#include <vector>

#include "adkit/display/hand_over.hpp"
#include "engine/nativeads/native_ads.hpp"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace VorsaSdkScript::Display {

class VorsaGamRoute {
public:
    explicit VorsaGamRoute(engine::Engine& engine) : engine_(engine) {}
    VorsaGamRoute(const VorsaGamRoute&) = delete;
    VorsaGamRoute& operator=(const VorsaGamRoute&) = delete;
    // The loader goes first, so no handler of it runs while the rest is taken down.
    ~VorsaGamRoute() { loader_.reset(); }

    // Set on the client's worker thread, read on the main thread.
    HandOverFlag unifiedNativeAdLoaded;  // an ad waits to be applied by LoadAd

private:
    std::shared_ptr<engine::nativeads::NativeAd> nativeAd;  // stored before unifiedNativeAdLoaded is raised

public:
    HandOverFlag AdLoaded;  // true after a load succeeded, false after it failed

    void InitializeAd(const std::string& AdUnitId);
    // Applies a waiting ad: the icon on `logo`, the headline on `_text`, image 0 on the first of
    // `ImageTx`, and registers them. Does nothing while no ad waits. Throws, after the icon and
    // headline are applied, when `ImageTx` is empty or the ad has no image.
    void LoadAd(const std::vector<engine::GameObject*>& ImageTx, engine::GameObject* logo, engine::GameObject* _text);

private:
    void RequestNativeAd(const std::string& AdUnitId);
    void HandleUnifiedNativeAdLoaded(const engine::nativeads::AdLoader& sender,
                                     const engine::nativeads::NativeAdEventArgs& args);
    void HandleNativeAdFailedToLoad(const engine::nativeads::AdLoader& sender,
                                    const engine::nativeads::AdFailedToLoadEventArgs& args);

    engine::Engine& engine_;
    // Keeps the loader (and so its events) alive while it loads.
    std::unique_ptr<engine::nativeads::AdLoader> loader_;
};

}  // namespace VorsaSdkScript::Display
