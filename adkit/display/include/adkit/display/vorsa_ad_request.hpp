#pragma once
// The component on every billboard: turns it into an ad slot. At creation it takes its surface
// and its three children (icon quad, AdChoices badge, caption); before the first frame it asks the
// ad service for an ad unit of its size, and the reply picks the route. With an ad unit it loads a
// native ad; without one it runs its own auction: 1 s, the user-agent lookup, 3 s, the bid
// request, the first bid's win notice and pixel, then the creative onto its material. Every
// network step is frame-driven, so no frame waits on the network, and the bid reply and its
// markup are read on the HTTP layer's worker, so no frame waits on a parse; every step stops with
// the billboard's object.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "adkit/display/bid_records.hpp"
#include "adkit/display/hand_over.hpp"
#include "adkit/display/html_adm.hpp"
#include "adkit/services/records.hpp"
#include "adkit/services/rest_client.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/routine.hpp"
#include "engine/nativeads/native_ads.hpp"

namespace engine {
class Material;
class MeshRenderer;
}  // namespace engine

namespace VorsaSdkScript::Display {

class VorsaAdRequest : public engine::BehaviourOf<VorsaAdRequest> {
public:
    RequestRTB request;    // the bid request this slot fills and sends
    RTBResponse response;  // the last parsed bid response
    std::string AdSlotId;  // impression id; when empty, a random number 0..99999 at the auction's start
    int height = 0;        // ad pixels, e.g. 250 for a 300x250 slot
    int width = 0;         // ad pixels
    float bidfloor = 0;    // US dollars

    VorsaAdRequest() = default;
    VorsaAdRequest(const VorsaAdRequest&) = default;
    // The loader goes first, so no handler of it runs while the rest is taken down.
    ~VorsaAdRequest() override { adLoader.reset(); }

    // Creation: takes the billboard's own renderer and its material copy, and children 0 (icon
    // quad), 1 (AdChoices badge) and 2 (caption). The scene has set the fields above.
    void awake() override;
    // Before the first frame: the ad-unit lookup.
    void start() override;
    // Every frame: a native ad that arrived is put on the billboard (once), and the surface, icon
    // and badge are drawn only once an ad is on the billboard.
    void update() override;

    // What the flow has reached, for tests and tools.
    bool showsProgrammaticCreative() const { return ORTBAd; }
    bool holdsNativeAd() const { return AdLoaded; }
    // The native route's loader, once the route has started (null before, and on the other route).
    engine::nativeads::AdLoader* nativeAdLoader() const { return adLoader ? &*adLoader : nullptr; }
    const std::string& receivedAdUnitId() const { return adunitId; }
    const std::string& bidRequestText() const { return jsonrequest; }

private:
    void GAM_Awake();
    void adUnitRequest();
    void OnRequestComplete(const Response& reply);
    void ORTB_Start();
    engine::Routine RequestMob();
    void UserAgent();
    engine::Routine userAgentLookup();
    void GetRequestData(const std::string& userAgent, const std::string& ip);
    void waitResponse();
    engine::Routine postBidRequest(std::string endpoint, std::string body);
    // `markup`: the bid's, read with the reply; absent when it could not be read.
    void admTagTexture(std::optional<HtmlAdm> markup);
    engine::Routine sendNotices(std::string winNotice, std::string pixel, std::string creative);
    void GettinCreativeTexture(const std::string& url);
    engine::Routine downloadCreative(std::string url);
    void RequestNativeAd(const std::string& AdUnitId);
    void HandleNativeAdLoaded(const engine::nativeads::AdLoader& sender,
                              const engine::nativeads::NativeAdEventArgs& args);
    void HandleNativeAdFailedToLoad(const engine::nativeads::AdLoader& sender,
                                    const engine::nativeads::AdFailedToLoadEventArgs& args);
    void HandleAdPaidEvent(const engine::nativeads::NativeAd& sender, const engine::nativeads::AdValueEventArgs& args);
    void applyNativeAd();
    void showWhenAdArrived();

    UserAgentApi userAgentApi;
    bool ORTBAd = false;
    engine::Material* m_ADCreative = nullptr;  // the billboard renderer's own copy
    engine::MeshRenderer* Img_AdMesh = nullptr;
    engine::MeshRenderer* logo_AdMesh = nullptr;
    std::string jsonrequest;
    Api::APIResponseJson apiRes;
    RestClient rest;
    std::string baseUrl;
    std::string adunitId;
    // Set on the client's worker thread, read on the main thread.
    HandOverFlag NativeAdLoaded;
    HandOverFlag AdLoaded;
    std::shared_ptr<engine::nativeads::NativeAd> nativeAd;  // stored before NativeAdLoaded is raised
    engine::MeshRenderer* adChoices_mesh = nullptr;
    engine::GameObject* Icon = nullptr;
    engine::GameObject* textMesh = nullptr;
    engine::GameObject* adChoices = nullptr;
    std::vector<engine::GameObject*> ImageTx;
    OwnLoader<engine::nativeads::AdLoader> adLoader;
};

// A longer bid reply is dropped unread. Bid replies run to a few KB; this leaves room for a bid
// whose markup is at its limit (kMaxMarkupBytes) even with that markup escaped twice over.
inline constexpr std::size_t kMaxBidReplyBytes = 256 * 1024;

// A creative is refused unread past these, so seven billboards' creatives hold a few MB: display
// creatives weigh tens to hundreds of KB, and are made at the slot's size or twice it for sharp
// screens. A slot without a size keeps the HTTP layer's image limits.
inline constexpr std::size_t kMaxCreativeBytes = 2 * 1024 * 1024;
inline constexpr int kMaxCreativeScale = 2;  // times the slot's width and height

// A bid's bid floor as sent: widened to 64 bits and rounded to 2 places, halves to even
// (0.125 gives 0.12).
double roundedBidFloor(float bidfloor);

}  // namespace VorsaSdkScript::Display
