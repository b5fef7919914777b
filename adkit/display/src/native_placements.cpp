/*
 * Carries a native ad from the loader's worker thread to scene objects on the main thread.
 * Starting a placement requests the ad; the load handler stores it and raises a flag, and the next
 * update that sees the flag fills and registers the icon, caption and images. The two placement
 * types differ only in how they collect their objects and obtain the caption's text mesh, which
 * the shared template reaches through a static cast, not virtual calls.
 */
#include "adkit/display/native_placements.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/text.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/render/material.hpp"
#include "engine/render/text_mesh.hpp"
#include "native_steps.hpp"

namespace VorsaSdkScript::Display {

template <class Placement>
void NativePlacement<Placement>::awake() {
    initializeNativeAds(this->engine());
    engine::logMessage(this->engine().log(), "Initialized ");
}

template <class Placement>
void NativePlacement<Placement>::start() {
    // The request can go out before the objects are collected, because the load handlers don't
    // touch them; update does.
    RequestNativeAd(AdUnitId);
    static_cast<Placement&>(*this).collectObjects();
}

template <class Placement>
void NativePlacement<Placement>::RequestNativeAd(const std::string& adUnitId) {
    // Both handlers capture this component by raw pointer, so the loader must not outlive it.
    // Assigning a new loader destroys the previous one.
    adLoader = loadNativeAd(
        this->engine(), adUnitId,
        [this](const auto& sender, const auto& args) { HandleUnifiedNativeAdLoaded(sender, args); },
        [this](const auto& sender, const auto& args) { HandleNativeAdFailedToLoad(sender, args); });
}

// On the client's worker thread: only the ad, the flags and the log.
template <class Placement>
void NativePlacement<Placement>::HandleUnifiedNativeAdLoaded(const engine::nativeads::AdLoader&,
                                                             const engine::nativeads::NativeAdEventArgs& args) {
    // NativeAdLoaded must be raised last: once update sees it, the stored ad and AdLoaded are
    // visible too. Raised earlier, it could let update use a null or older ad.
    nativeAd = args.nativeAd;
    AdLoaded = true;
    NativeAdLoaded = true;
    engine::logMessage(this->engine().log(), " loaded " + engine::fitForLog(args.toString()));
}

template <class Placement>
void NativePlacement<Placement>::HandleNativeAdFailedToLoad(const engine::nativeads::AdLoader&,
                                                            const engine::nativeads::AdFailedToLoadEventArgs& args) {
    engine::logMessage(this->engine().log(), " not loaded " + engine::fitForLog(args.toString()));
    // NativeAdLoaded is left alone, so an ad already waiting is still applied after a later
    // failure.
    AdLoaded = false;
}

// Once per loaded ad: the flag goes down first, so a failure part-way is not tried again.
template <class Placement>
void NativePlacement<Placement>::update() {
    if (!NativeAdLoaded) return;
    NativeAdLoaded = false;
    showTexture(materialCopyOf(required(icon, "icon")), nativeAd->getIconTexture());
    const std::string& headline = nativeAd->getHeadlineText();
    engine::TextMesh& caption = static_cast<Placement&>(*this).captionTextMesh(required(text, "caption"));
    caption.characterSize = 0.5f;
    caption.anchor = engine::TextAnchor::MiddleCenter;
    caption.color = {0, 0, 0, 1};
    caption.text = headline;
    (void)nativeAd->registerHeadlineTextGameObject(text);
    text->addComponent<engine::BoxCollider>();
    engine::Log& log = this->engine().log();
    engine::logMessage(log, engine::fitForLog(headline));
    // An empty ImageTx throws here, when the icon and headline are already showing; the image and
    // icon registrations and the event subscriptions below are then skipped.
    showTexture(materialCopyOf(required(ImageTx.at(0), "image")), nativeAd->getImageTextures().at(0));
    (void)nativeAd->registerImageGameObjects(ImageTx);
    if (nativeAd->registerIconImageGameObject(icon)) engine::logMessage(log, "registered");
    // Subscribing last means clicks, impressions and openings are logged only for an ad that was
    // applied in full.
    adLoader->onAdClicked.subscribe([this](const auto& sender, const auto& args) { OnAdClicked(sender, args); });
    adLoader->onAdImpression.subscribe([this](const auto& sender, const auto& args) { impressionMap(sender, args); });
    adLoader->onAdOpening.subscribe([this](const auto& sender, const auto& args) { adOpening(sender, args); });
}

template <class Placement>
void NativePlacement<Placement>::OnAdClicked(const engine::nativeads::AdLoader&,
                                             const engine::nativeads::EventArgs& args) {
    engine::logMessage(this->engine().log(), "ad Clicked" + args.toString());
}

template <class Placement>
void NativePlacement<Placement>::impressionMap(const engine::nativeads::AdLoader&,
                                               const engine::nativeads::EventArgs& args) {
    engine::logMessage(this->engine().log(), "impression mapping " + args.toString());
}

template <class Placement>
void NativePlacement<Placement>::adOpening(const engine::nativeads::AdLoader&,
                                           const engine::nativeads::EventArgs& args) {
    engine::logMessage(this->engine().log(), "ad opening" + args.toString());
}

// The template's members are defined in this source file, and the header declares these
// instantiations extern. A further placement type needs a line in both places, or it fails to
// link.
template class NativePlacement<Pimp>;
template class NativePlacement<Pmp>;

engine::TextMesh& Pimp::captionTextMesh(engine::GameObject& caption) {
    return caption.addComponent<engine::TextMesh>();
}

void Pmp::collectObjects() {
    // Appended, not put first: if the scene listed object A, the list becomes A, then this object,
    // and update draws image 0 on A. With an empty list this object gets the image.
    ImageTx.push_back(&gameObject());
    // Replaces whatever icon and caption the scene set; the order of the children decides which is
    // which.
    icon = &transform().child(0).gameObject();
    text = &transform().child(1).gameObject();
}

engine::TextMesh& Pmp::captionTextMesh(engine::GameObject& caption) { return textMeshOf(caption); }

}  // namespace VorsaSdkScript::Display
