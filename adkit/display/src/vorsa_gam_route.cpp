#include "adkit/display/vorsa_gam_route.hpp"

#include <stdexcept>

#include "engine/core/engine.hpp"
#include "engine/core/text.hpp"
#include "engine/render/material.hpp"
#include "engine/render/text_mesh.hpp"
#include "engine/render/texture.hpp"
#include "native_steps.hpp"

namespace VorsaSdkScript::Display {

void VorsaGamRoute::InitializeAd(const std::string& AdUnitId) {
    initializeNativeAds(engine_);
    engine::logMessage(engine_.log(), "initi ");
    RequestNativeAd(AdUnitId);
}

void VorsaGamRoute::RequestNativeAd(const std::string& AdUnitId) {
    loader_ = loadNativeAd(
        engine_, AdUnitId, [this](const auto& sender, const auto& args) { HandleUnifiedNativeAdLoaded(sender, args); },
        [this](const auto& sender, const auto& args) { HandleNativeAdFailedToLoad(sender, args); });
}

// On the client's worker thread: only the ad, the flags and the log.
void VorsaGamRoute::HandleUnifiedNativeAdLoaded(const engine::nativeads::AdLoader&,
                                                const engine::nativeads::NativeAdEventArgs& args) {
    engine::logMessage(engine_.log(), " loaded");
    nativeAd = args.nativeAd;
    AdLoaded = true;
    unifiedNativeAdLoaded = true;
}

void VorsaGamRoute::HandleNativeAdFailedToLoad(const engine::nativeads::AdLoader&,
                                               const engine::nativeads::AdFailedToLoadEventArgs& args) {
    AdLoaded = false;
    engine::logMessage(engine_.log(), "failed" + engine::fitForLog(args.toString()));
}

void VorsaGamRoute::LoadAd(const std::vector<engine::GameObject*>& ImageTx, engine::GameObject* logo,
                           engine::GameObject* _text) {
    if (!unifiedNativeAdLoaded) return;
    unifiedNativeAdLoaded = false;
    showTexture(materialCopyOf(required(logo, "logo")), nativeAd->getIconTexture());
    const std::string& headline = nativeAd->getHeadlineText();
    engine::TextMesh& text = textMeshOf(required(_text, "text"));
    text.text = headline;
    text.color = {0, 0, 0, 0};
    (void)nativeAd->registerHeadlineTextGameObject(_text);
    engine::Log& log = engine_.log();
    engine::logMessage(log, engine::fitForLog(headline));
    const auto& images = nativeAd->getImageTextures();
    if (ImageTx.empty()) throw std::invalid_argument("LoadAd needs at least one image object");
    if (images.empty()) throw std::runtime_error("the native ad has no image");
    showTexture(materialCopyOf(required(ImageTx.front(), "image")), images.front());
    (void)nativeAd->registerImageGameObjects(ImageTx);
    engine::logMessage(log, std::string("image texture ") + engine::textureFormatName(images.front()->format()));
    engine::logMessage(log, engine::fitForLog(headline));
    if (nativeAd->registerIconImageGameObject(logo)) engine::logMessage(log, "registered");
}

}  // namespace VorsaSdkScript::Display
