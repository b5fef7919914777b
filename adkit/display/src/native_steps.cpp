#include "native_steps.hpp"

#include <stdexcept>

#include "engine/core/engine.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/text_mesh.hpp"

namespace VorsaSdkScript::Display {

void initializeNativeAds(engine::Engine& engine) {
    // The empty callback means nothing waits for initialization to finish; a load may be requested
    // before then.
    engine::nativeads::client(engine).initialize([](const engine::nativeads::InitializationStatus&) {});
}

std::unique_ptr<engine::nativeads::AdLoader> loadNativeAd(engine::Engine& engine, const std::string& adUnitId,
                                                          LoadedHandler onLoaded, FailedHandler onFailed) {
    auto loader = engine::nativeads::AdLoader::Builder(engine, adUnitId).forNativeAd().build();
    // Both handlers are attached before loadAd, because a result arriving on the worker thread
    // earlier would find no subscriber.
    loader->onNativeAdLoaded.subscribe(std::move(onLoaded));
    loader->onAdFailedToLoad.subscribe(std::move(onFailed));
    loader->loadAd(engine::nativeads::AdRequest{});
    // The caller has to keep the loader, since destroying it ends its handlers.
    return loader;
}

engine::GameObject& required(engine::GameObject* object, const char* role) {
    if (!object) throw std::runtime_error(std::string("no ") + role + " object");
    return *object;
}

engine::Material& materialCopyOf(engine::GameObject& object) {
    auto* renderer = object.getComponent<engine::MeshRenderer>();
    if (!renderer) throw std::runtime_error("'" + object.name() + "' has no mesh renderer");
    // The renderer's own copy, so a texture set on it leaves the material shared by the other
    // quads unchanged.
    return renderer->material();
}

engine::TextMesh& textMeshOf(engine::GameObject& object) {
    auto* text = object.getComponent<engine::TextMesh>();
    if (!text) throw std::runtime_error("'" + object.name() + "' has no text mesh");
    return *text;
}

void showTexture(engine::Material& material, const std::shared_ptr<engine::Texture>& texture) {
    material.setMainTexture(texture);
    // Main and emission maps change together, so neither keeps showing the previous image.
    material.setTexture(engine::Material::kEmissionMap, texture);
}

}  // namespace VorsaSdkScript::Display
