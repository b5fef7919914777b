#include "adkit/display/vorsa_ad_request.hpp"

#include <cmath>
#include <optional>
#include <typeinfo>

#include <fmt/format.h>
#include <stdexcept>
#include <string_view>

#include "adkit/display/html_adm.hpp"
#include "adkit/services/ad_service.hpp"
#include "adkit/services/vorsa_ad_manager.hpp"
#include "engine/core/device_info.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/text.hpp"
#include "engine/core/text_encoding.hpp"
#include "engine/http/engine_client.hpp"
#include "engine/http/image_download.hpp"
#include "engine/http/reply_read.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/text_mesh.hpp"
#include "native_steps.hpp"

namespace VorsaSdkScript::Display {

namespace {

// The price put into the pixel's "{AUCTION_PRICE}": the text form of the single-precision 0.1.
constexpr std::string_view kAuctionPrice = "0.1";
constexpr std::string_view kAuctionPriceMacro = "{AUCTION_PRICE}";

// A failure's text form in the log: its type and its message.
void logFailure(engine::Log& log, const std::exception& failure) {
    engine::logMessage(log, fmt::format("{}: {}", engine::detail::unqualifiedTypeName(typeid(failure)),
                                        engine::fitForLog(failure.what())));
}

PersistantData& settingsAsset() {
    if (!VorsaAdManager::instance) throw std::runtime_error("no ad manager instance");
    if (!VorsaAdManager::instance->persiData) throw std::runtime_error("the ad manager has no settings asset");
    return *VorsaAdManager::instance->persiData;
}

// A frame-driven GET; the reply is not used, only whether it is ok.
engine::http::Request getOf(std::string url) {
    engine::http::Request request;
    request.url = std::move(url);
    return request;
}

// What the HTTP worker makes of a bid reply: the reply as an RTBResponse, and the markup of its
// first seat's first bid; each absent where reading it failed.
struct BidReading {
    std::optional<RTBResponse> response;
    std::optional<HtmlAdm> markup;
};

// On the HTTP worker: reads nothing of the billboard's. An error status's body is no bid reply.
BidReading readBidReply(const engine::http::Result& reply) {
    BidReading reading;
    if (!reply.ok()) return reading;
    try {
        reading.response = json::fromOutsideText<RTBResponse>(engine::decodeText(reply.body));
        HtmlAdm markup;
        markup.ParseAdmSrc(reading.response->seatbid.at(0).bid.at(0).adm);
        reading.markup = std::move(markup);
    } catch (const std::exception&) {
        // What was read stays; the billboard drops the rest silently.
    }
    return reading;
}

}  // namespace

double roundedBidFloor(float bidfloor) {
    // The default rounding mode rounds exact halves to the even neighbour.
    return std::nearbyint(static_cast<double>(bidfloor) * 100.0) / 100.0;
}

void VorsaAdRequest::awake() {
    baseUrl = engine().extension<AdServiceAddress>().url(kAdUnitIdsPath);
    GAM_Awake();
    auto* renderer = getComponent<engine::MeshRenderer>();
    m_ADCreative = &renderer->material();
    Img_AdMesh = renderer;
}

void VorsaAdRequest::GAM_Awake() {
    initializeNativeAds(engine());
    auto* surface = getComponent<engine::MeshRenderer>();
    if (!surface) throw std::runtime_error("a billboard needs a mesh renderer for its ad surface");
    ImageTx.assign(1, &gameObject());  // a clone keeps none of its original's objects
    Icon = &transform().child(0).gameObject();
    adChoices = &transform().child(1).gameObject();
    textMesh = &transform().child(2).gameObject();
    logo_AdMesh = Icon->getComponent<engine::MeshRenderer>();
    adChoices_mesh = adChoices->getComponent<engine::MeshRenderer>();
    m_ADCreative = &surface->material();
}

void VorsaAdRequest::start() { adUnitRequest(); }

void VorsaAdRequest::adUnitRequest() {
    try {
        Api::adunitJsonClass body;
        body.height = height;
        body.width = width;
        body.game_id = settingsAsset().GameID;
        engine().startRoutine(*this, RestClient::HttpPost(baseUrl, json::toText(body),
                                                          [this](const Response& reply) { OnRequestComplete(reply); }));
    } catch (const std::exception& failure) {
        logFailure(engine().log(), failure);
    }
}

void VorsaAdRequest::OnRequestComplete(const Response& reply) {
    try {
        apiRes = json::fromOutsideText<Api::APIResponseJson>(reply.Data.value_or(std::string{}));
        // The entry is taken before the status is looked at: without one, neither route starts.
        if (apiRes.payload.empty()) throw std::runtime_error("the ad-unit reply has no payload entry");
        const std::string entry = apiRes.payload.front();
        if (reply.StatusCode == 200) {
            RequestNativeAd(entry);
            engine::logMessage(engine().log(), engine::fitForLog(entry));
            adunitId = entry;
        } else {
            ORTB_Start();
        }
    } catch (const std::exception& failure) {
        logFailure(engine().log(), failure);
    }
}

void VorsaAdRequest::ORTB_Start() {
    if (AdSlotId.empty()) AdSlotId = std::to_string(engine().random().range(0, 100000));
    engine().startRoutine(*this, RequestMob());
}

engine::Routine VorsaAdRequest::RequestMob() {
    co_await engine::waitSeconds(1);
    UserAgent();
    co_await engine::waitSeconds(3);
    waitResponse();
}

void VorsaAdRequest::UserAgent() { engine().startRoutine(*this, userAgentLookup()); }

// Failures other than the lookup's own (an error reply, a reply without locationInfo) are not
// caught: the engine logs them as the routine's.
engine::Routine VorsaAdRequest::userAgentLookup() {
    engine::Engine& e = co_await engine::runningEngine();
    engine::http::FrameClient& client = engine::http::frameClient(e);
    engine::http::Request lookup = getOf(e.extension<AdServiceAddress>().url(kAgentInfoPath));
    limitReply(lookup, client, kMaxServiceReplyBytes);
    auto transfer = client.start(std::move(lookup));
    co_await engine::waitFor(*transfer);
    const engine::http::Result result = transfer->result();
    transfer.reset();
    if (!result.ok()) co_return;
    userAgentApi = json::fromOutsideText<UserAgentApi>(engine::decodeText(result.body));
    if (!userAgentApi.locationInfo) co_return;
    GetRequestData(userAgentApi.agent.value_or(std::string{}), userAgentApi.locationInfo->ip.value_or(std::string{}));
}

void VorsaAdRequest::GetRequestData(const std::string& userAgent, const std::string& ip) {
    engine::Application& application = engine().application();
    request.id = engine::deviceUniqueIdentifier(application.identifier);
    Imp imp;
    imp.id = AdSlotId;
    imp.bidfloor = roundedBidFloor(bidfloor);
    imp.banner = Banner{width, height};
    imp.bidfloorcur = "USD";
    request.imp.push_back(std::move(imp));
    request.app.bundle = application.identifier;
    request.device.ua = userAgent;
    request.device.ip = ip;
    request.device.os = engine::operatingSystemDescription();
    jsonrequest = json::toText(request);
}

// The body is what jsonrequest holds now; a lookup that has not finished leaves it empty, and the
// request goes out all the same.
void VorsaAdRequest::waitResponse() {
    try {
        engine().startRoutine(*this, postBidRequest(settingsAsset().ORTBEndPoint, jsonrequest));
    } catch (const std::exception&) {
        // The bid exchange drops every failure silently.
    }
}

// The reply and its markup are read on the HTTP worker, so no frame waits on a parse.
engine::Routine VorsaAdRequest::postBidRequest(std::string endpoint, std::string body) {
    try {
        engine::http::Request post = engine::http::jsonPost(std::move(endpoint), std::move(body));
        engine::Engine& e = co_await engine::runningEngine();
        engine::http::FrameClient& client = engine::http::frameClient(e);
        limitReply(post, client, kMaxBidReplyBytes);
        auto reading = client.read(std::move(post), readBidReply);
        co_await engine::waitFor(*reading);
        if (!reading->response().ok() || !reading->value()) co_return;
        BidReading read = std::move(*reading->value());
        reading.reset();
        response = RTBResponse{};
        if (!read.response) co_return;
        response = std::move(*read.response);
        admTagTexture(std::move(read.markup));
    } catch (const std::exception&) {
        // Swallowed: the billboard stays as it is.
    }
}

// The first seat's first bid, whatever the others offer; no price, impression or currency check.
void VorsaAdRequest::admTagTexture(std::optional<HtmlAdm> markup) {
    const Bid& bid = response.seatbid.at(0).bid.at(0);
    if (!markup) throw std::runtime_error("ad markup: unreadable");
    std::string creative = markup->srcList.at(0);
    if (markup->srcList.size() < 2) throw std::runtime_error("ad markup: no pixel image");
    std::string pixel = engine::replaceAll(markup->srcList[1], kAuctionPriceMacro, kAuctionPrice);
    engine().startRoutine(*this, sendNotices(bid.nurl, std::move(pixel), std::move(creative)));
}

// The win notice (as received, macros and all), then the pixel, then the creative: each only
// after the one before it succeeded.
engine::Routine VorsaAdRequest::sendNotices(std::string winNotice, std::string pixel, std::string creative) {
    engine::Engine& e = co_await engine::runningEngine();
    if (!engine::isWebUrl(winNotice)) co_return;
    auto notice = engine::http::frameClient(e).start(getOf(std::move(winNotice)));
    co_await engine::waitFor(*notice);
    if (!notice->result().ok()) co_return;
    notice.reset();
    if (!engine::isWebUrl(pixel)) co_return;
    auto impression = engine::http::frameClient(e).start(getOf(std::move(pixel)));
    co_await engine::waitFor(*impression);
    if (!impression->result().ok()) co_return;
    impression.reset();
    GettinCreativeTexture(creative);
}

void VorsaAdRequest::GettinCreativeTexture(const std::string& url) {
    if (!engine::isWebUrl(url)) return;
    engine().startRoutine(*this, downloadCreative(url));
}

engine::Routine VorsaAdRequest::downloadCreative(std::string url) {
    engine::Engine& e = co_await engine::runningEngine();
    engine::http::FrameClient& client = engine::http::frameClient(e);
    engine::http::Request get = getOf(url);
    limitReply(get, client, kMaxCreativeBytes);
    if (width > 0 && height > 0) get.settings->imageLimits = {kMaxCreativeScale * width, kMaxCreativeScale * height};
    auto download = client.downloadImage(std::move(get));
    co_await engine::waitFor(*download);
    const engine::http::ImageResult& decoded = download->image();
    if (!decoded.ok()) co_return;
    auto texture = engine::Texture::fromImageRows(decoded.image.width, decoded.image.height, decoded.image.rgba);
    texture->sourceUrl = url;
    ORTBAd = true;
    showTexture(*m_ADCreative, texture);
    Img_AdMesh->setEnabled(true);
}

void VorsaAdRequest::RequestNativeAd(const std::string& AdUnitId) {
    adLoader = loadNativeAd(
        engine(), AdUnitId, [this](const auto& sender, const auto& args) { HandleNativeAdLoaded(sender, args); },
        [this](const auto& sender, const auto& args) { HandleNativeAdFailedToLoad(sender, args); });
}

// On the client's worker thread: only the ad, the flags and the log.
void VorsaAdRequest::HandleNativeAdLoaded(const engine::nativeads::AdLoader&,
                                          const engine::nativeads::NativeAdEventArgs& args) {
    nativeAd = args.nativeAd;
    AdLoaded = true;
    NativeAdLoaded = true;
    engine::logMessage(engine().log(), " loaded " + engine::fitForLog(args.toString()));
}

void VorsaAdRequest::HandleNativeAdFailedToLoad(const engine::nativeads::AdLoader&,
                                                const engine::nativeads::AdFailedToLoadEventArgs& args) {
    engine::logMessage(engine().log(), " not loaded " + engine::fitForLog(args.toString()));
    AdLoaded = false;
}

void VorsaAdRequest::HandleAdPaidEvent(const engine::nativeads::NativeAd&,
                                       const engine::nativeads::AdValueEventArgs& args) {
    const engine::nativeads::AdValue& value = args.adValue;
    engine::Log& log = engine().log();
    engine::logMessage(log, fmt::format(" HandleAdPaidEvent received impression-level ad revenue (in micros): {} ",
                                        value.valueMicros));
    engine::logMessage(log, fmt::format("precision: {} ", engine::nativeads::precisionTypeName(value.precision)));
    engine::logMessage(log, "currency: " + engine::fitForLog(value.currencyCode) + " ");
}

void VorsaAdRequest::update() {
    if (NativeAdLoaded) applyNativeAd();
    showWhenAdArrived();
}

// Once per loaded ad: the flag goes down first, so a failure part-way is not tried again.
void VorsaAdRequest::applyNativeAd() {
    NativeAdLoaded = false;
    const engine::nativeads::NativeAd& ad = *nativeAd;
    showTexture(materialCopyOf(*Icon), ad.getIconTexture());
    engine::TextMesh& caption = textMeshOf(*textMesh);
    caption.characterSize = 0.4f;
    caption.anchor = engine::TextAnchor::MiddleCenter;
    caption.color = {0, 0, 0, 1};
    caption.text = ad.getHeadlineText();
    textMesh->addComponent<engine::BoxCollider>().setTrigger(false);
    engine::Log& log = engine().log();
    engine::logMessage(log, engine::fitForLog(ad.getHeadlineText()));
    showTexture(materialCopyOf(*adChoices), ad.getAdChoicesLogoTexture());
    if (!ad.getImageTextures().empty()) {
        showTexture(materialCopyOf(*ImageTx.at(0)), ad.getImageTextures().front());
        (void)nativeAd->registerImageGameObjects(ImageTx);
    }
    if (!nativeAd->registerIconImageGameObject(Icon))
        engine::logMessage(log, "RegisterIconImageGameObjec Unsuccessfull");
    if (!nativeAd->registerHeadlineTextGameObject(textMesh))
        engine::logMessage(log, "RegisterHeadlineTextGameObject Unsuccessfull");
    if (!nativeAd->registerAdChoicesLogoGameObject(adChoices))
        engine::logMessage(log, "RegisterAdChoicesLogoGameObject Unsuccessfull");
    nativeAd->onPaidEvent.subscribe([this](const auto& sender, const auto& args) { HandleAdPaidEvent(sender, args); });
}

void VorsaAdRequest::showWhenAdArrived() {
    const bool shown = AdLoaded || ORTBAd;
    for (engine::MeshRenderer* renderer : {Img_AdMesh, logo_AdMesh, adChoices_mesh}) {
        if (renderer) renderer->setEnabled(shown);
    }
}

}  // namespace VorsaSdkScript::Display
