#pragma once
// The steps every native placement of the kit shares: loading an ad for an ad unit, and putting
// its parts on scene objects.

#include <functional>
#include <memory>
#include <string>

#include "engine/nativeads/native_ads.hpp"

namespace engine {
class Engine;
class GameObject;
class Material;
class TextMesh;
class Texture;
}  // namespace engine

namespace VorsaSdkScript::Display {

using LoadedHandler =
    engine::nativeads::Event<engine::nativeads::AdLoader, engine::nativeads::NativeAdEventArgs>::Handler;
using FailedHandler =
    engine::nativeads::Event<engine::nativeads::AdLoader, engine::nativeads::AdFailedToLoadEventArgs>::Handler;

// Initialises the engine's native-ads client with a completion handler that does nothing.
void initializeNativeAds(engine::Engine& engine);

// Builds a loader for `adUnitId` asking for native ads, subscribes the two handlers and loads a
// request with no options.
std::unique_ptr<engine::nativeads::AdLoader> loadNativeAd(engine::Engine& engine, const std::string& adUnitId,
                                                          LoadedHandler onLoaded, FailedHandler onFailed);

// `object`, or a failure naming its role when there is none.
engine::GameObject& required(engine::GameObject* object, const char* role);
// The copy of the material of `object`'s renderer; throws when it has no mesh renderer.
engine::Material& materialCopyOf(engine::GameObject& object);
// The text mesh on `object`; throws when it has none.
engine::TextMesh& textMeshOf(engine::GameObject& object);
// `texture` as the main texture and as "_EmissionMap".
void showTexture(engine::Material& material, const std::shared_ptr<engine::Texture>& texture);

}  // namespace VorsaSdkScript::Display
