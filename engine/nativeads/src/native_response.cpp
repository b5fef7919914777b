/*
 * Builds the JSON body of an OpenRTB bid request from facts about the game, device and player, and
 * turns the network's reply into the markup of a native ad. readBidReply checks the status, the
 * JSON, the bid and its price, then passes its half-filled result to readMarkup for the assets,
 * link and trackers. The price has to be read first because it is written into the tracker urls.
 * The asset ids sent by nativeRequestText are the ones readMarkup falls back on, so the two must
 * change together. Unusable replies come back as an error code and message, and no state is kept
 * between calls.
 */
#include "engine/nativeads/native_response.hpp"

#include <cctype>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "engine/core/text.hpp"
#include "engine/json/json.hpp"
#include "engine/nativeads/openrtb_records.hpp"

namespace engine::nativeads {

namespace {

using json::Value;

// The OpenRTB macro that stands in a tracker url for the price of the bid.
constexpr std::string_view kPriceToken = "${AUCTION_PRICE}";
// The ids our request gives the icon and the sponsored-by text; a reply's assets without a type
// are told apart by them.
constexpr std::int64_t kIconAssetId = 3;
constexpr std::int64_t kSponsoredAssetId = 4;
// The Native 1.2 context of a game ("content-centric") and the placement in its feed.
constexpr std::int64_t kGameContext = 3;
constexpr std::int64_t kInFeedPlacement = 4;

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Starts from a fresh reading, so nothing read before the failure reaches the caller. The message
// may quote the reply, hence the removal of control characters.
BidReplyReading failure(LoadAdError::Code code, std::string message) {
    BidReplyReading r;
    r.error.code = code;
    r.error.message = withoutControlCharacters(message);
    return r;
}

// The tracker url with the price in, or nothing when it is not one we send.
void addTracker(std::vector<std::string>& to, const std::string& url, const std::string& price) {
    // The limit is per list, so impression trackers from `eventtrackers` and `imptrackers` share
    // one allowance, with the former added first. A url past the limit or of another scheme is
    // dropped without failing the ad.
    if (to.size() < kMaxTrackersPerKind && isWebUrl(url)) to.push_back(replaceAll(url, kPriceToken, price));
}

// Expects `reading` to hold the price text already. It is taken by value, filled in and returned,
// or given up for a failure.
BidReplyReading readMarkup(const openrtb::NativeResponse& native, BidReplyReading reading) {
    NativeMarkup& ad = reading.ad;
    // A reference into `reading.ad`, valid because the reading is moved out only at the final
    // return.
    const std::string& price = ad.priceText;
    bool haveTitle = false;
    std::size_t imageAssets = 0;
    for (const openrtb::NativeAsset& asset : native.assets) {
        if (asset.title) {
            // The first title with a text wins, and later ones are ignored.
            if (!haveTitle && asset.title->text) {
                ad.headline = *asset.title->text;
                haveTitle = true;
            }
        } else if (asset.img) {
            // Icons count towards this limit too, as the count rises before the kind is known.
            if (++imageAssets > kMaxImageAssets)
                return failure(LoadAdError::InternalError,
                               fmt::format("the native ad lists more than {} images", kMaxImageAssets));
            // -1 marks a missing type, and only then does the asset's id decide. An image with id
            // 3 and the main image type stays an image, while one with id 3 and no type is the
            // icon.
            const std::int64_t type = asset.img->type.value_or(-1);
            const bool icon = type == openrtb::kIconImage || (type == -1 && asset.id == kIconAssetId);
            if (!isWebUrl(asset.img->url))
                return failure(LoadAdError::InternalError, fmt::format("the {} of asset {} has no http or https url",
                                                                       icon ? "icon" : "image", asset.id));
            // With several icons the last one stands, whereas images are all kept in the order of
            // the reply.
            if (icon) ad.iconUrl = asset.img->url;
            else ad.imageUrls.push_back(asset.img->url);
        } else if (asset.data) {
            // The first value that is not empty wins, whether it is recognised by its id or its
            // type.
            if (ad.advertiser.empty() &&
                (asset.id == kSponsoredAssetId || asset.data->type.value_or(-1) == openrtb::kSponsoredByData))
                ad.advertiser = asset.data->value;
        }
    }
    if (!haveTitle) return failure(LoadAdError::InternalError, "the native ad has no title");
    if (native.link) {
        // A missing or unusable link does not fail the ad: `linkUrl` just stays empty, and click
        // trackers are still collected.
        if (isWebUrl(native.link->url)) ad.linkUrl = native.link->url;
        for (const std::string& url : native.link->clicktrackers) addTracker(ad.clickTrackers, url, price);
    }
    for (const openrtb::NativeEventTracker& e : native.eventtrackers) {
        // Only trackers fired by fetching an image url are taken; script trackers are passed over.
        if (e.method != openrtb::kImageMethod) continue;
        if (e.event == openrtb::kImpressionEvent) addTracker(ad.impressionTrackers, e.url, price);
        else if (e.event == openrtb::kViewTimeEvent) addTracker(ad.viewTrackers, e.url, price);
    }
    if (native.imptrackers)
        for (const std::string& url : *native.imptrackers) addTracker(ad.impressionTrackers, url, price);
    if (isWebUrl(native.privacy)) ad.privacyUrl = native.privacy;
    // Control characters go first, so that they do not use up the characters allowed.
    ad.headline = firstCharacters(withoutControlCharacters(ad.headline), kMaxHeadlineCharacters);
    ad.advertiser = firstCharacters(withoutControlCharacters(ad.advertiser), kMaxAdvertiserCharacters);
    reading.ok = true;
    return reading;
}

}  // namespace

// The second value of an asset is its required flag: only the title must be supplied, and
// readMarkup likewise fails an ad only for lacking a title, not for lacking images.
std::string nativeRequestText() {
    auto image = [](std::int64_t id, std::int64_t type, std::int64_t wmin, std::int64_t hmin) {
        return openrtb::NativeAssetRequest{id, 0, {}, openrtb::NativeImageRequest{type, wmin, hmin}, {}};
    };
    openrtb::NativeRequest request;
    request.ver = "1.2";
    request.context = kGameContext;
    request.plcmttype = kInFeedPlacement;
    // Each id must be unique within the request, since a reply refers to its assets by them.
    request.assets = {
        {1, 1, openrtb::NativeTitleRequest{static_cast<std::int64_t>(kMaxHeadlineCharacters)}, {}, {}},
        image(2, openrtb::kMainImage, 100, 50),
        image(kIconAssetId, openrtb::kIconImage, 16, 16),
        {kSponsoredAssetId,
         0,
         {},
         {},
         openrtb::NativeDataRequest{openrtb::kSponsoredByData, static_cast<std::int64_t>(kMaxAdvertiserCharacters)}},
        image(5, openrtb::kMainImage, 100, 50),
        image(6, openrtb::kMainImage, 100, 50),
    };
    // The impression, and the time in view reported when the ad goes.
    request.eventtrackers = {{openrtb::kImpressionEvent, std::vector{openrtb::kImageMethod}},
                             {openrtb::kViewTimeEvent, std::vector{openrtb::kImageMethod}}};
    request.privacy = 1;
    return json::toText(request);
}

std::string bidRequestBody(const BidRequestFacts& facts) {
    const Privacy& privacy = facts.privacy;
    // A child-directed game is treated as limited even if the player set no limit: `lmt` is sent
    // as 1 and the advertising id is left out.
    const bool limited = privacy.limitAdTracking || privacy.coppa;
    // Facts that are not known go unsent.
    auto known = [](const std::string& text) { return text.empty() ? std::nullopt : std::optional(text); };
    openrtb::BidRequest body;
    body.id = facts.requestId;
    // The flag after the ad unit id asks for https-only markup and is set when the network itself
    // is reached over https.
    body.imp.push_back({std::string("1"), facts.adUnitId, startsWithNoCase(facts.networkUrl, "https://") ? 1 : 0,
                        openrtb::NativeImp{{nativeRequestText()}, "1.2"}});
    body.app = openrtb::App{facts.bundle, facts.appName, facts.appVersion};

    // An address with a colon goes into `ipv6` and any other into `ip`, so only one of the two is
    // ever sent.
    openrtb::Device& device = body.device.emplace();
    device.ua = facts.userAgent;
    (facts.ip.find(':') == std::string::npos ? device.ip : device.ipv6) = known(facts.ip);
    device.devicetype = kDeviceTypePersonalComputer;
    device.make = known(facts.device.make);
    device.model = known(facts.device.model);
    device.os = known(facts.device.osName);
    device.osv = known(facts.device.osVersion);
    device.w = facts.screenWidth;
    device.h = facts.screenHeight;
    device.language = known(facts.device.language);
    device.lmt = limited ? 1 : 0;
    if (!limited) device.ifa = known(facts.ifa);
    if (!privacy.tcfConsent.empty()) body.user = openrtb::User{privacy.tcfConsent};

    if (facts.test) body.test = 1;
    // 1 is a first-price auction in OpenRTB: the winner pays what it bid.
    body.at = 1;
    if (facts.tmaxMs > 0) body.tmax = facts.tmaxMs;
    body.cur = std::vector<std::string>{"USD"};
    body.source = openrtb::Source{facts.transactionId};

    openrtb::Regs& regs = body.regs.emplace();
    regs.coppa = privacy.coppa ? 1 : 0;
    // Three states: yes is sent as 1, no as 0, and not known is left out, which differs from
    // saying no.
    if (privacy.gdprApplies) regs.gdpr = *privacy.gdprApplies ? 1 : 0;
    regs.us_privacy = known(privacy.usPrivacy);
    regs.gpp = known(privacy.gpp);
    if (!privacy.gppSectionIds.empty())
        regs.gpp_sid = std::vector<std::int64_t>(privacy.gppSectionIds.begin(), privacy.gppSectionIds.end());
    return json::toText(body);
}

BidReplyReading readBidReply(std::int64_t status, std::string_view body) {
    // 204 is the ordinary OpenRTB answer for no bid, so it is told apart from the network errors
    // below.
    if (status == 204) return failure(LoadAdError::NoFill, "no fill");
    if (status != 200)
        return failure(LoadAdError::NetworkError, fmt::format("the ad network answered HTTP {}", status));
    Value reply;
    try {
        reply = json::parse(body);
    } catch (const json::ParseError& e) {
        return failure(LoadAdError::InternalError, fmt::format("the bid reply is not JSON: {}", e.what()));
    }
    if (!reply.is_object()) return failure(LoadAdError::InternalError, "the bid reply is not a JSON object");
    // Members are read as the kit reads outside replies: a number or boolean where text stands is
    // its JSON text, a whole number is an integer, anything else that does not fit is missing.
    const openrtb::BidResponse response = json::fromOutsideJson<openrtb::BidResponse>(reply);
    if (response.seatbid.empty() || response.seatbid.front().bid.empty())
        return failure(LoadAdError::InternalError, "the bid reply has no bid");
    // Only the first bid of the first seat is considered. It is a reference into `response`, which
    // must stay alive until the markup is read.
    const openrtb::Bid& bid = response.seatbid.front().bid.front();

    BidReplyReading reading;
    NativeMarkup& ad = reading.ad;
    // A price that is not a JSON number counts as no price and leaves the value in micros
    // untouched.
    if (const Value& price = bid.price.value; price.is_number()) {
        const double p = price.get<double>();
        // The finite test is needed besides the range, as NaN passes both comparisons. The upper
        // bound keeps the product below at 1e15 or less, well within 64 bits.
        if (!std::isfinite(p) || p < 0 || p > 1e12)
            return failure(LoadAdError::InternalError, "the bid's price is out of range");
        ad.priceText = price.dump();
        // Bids are priced per thousand impressions and the value is in millionths for one, so the
        // factor is 1000000 / 1000. A bid of 2.5 gives 2500 micros.
        ad.value.valueMicros = std::llround(p * 1000);
    } else {
        ad.priceText.assign(1, '0');  // no price: the trackers say 0
    }
    ad.value.precision = PrecisionType::Precise;
    // A reply that names no currency is taken to be in USD, the one currency the request lists.
    ad.value.currencyCode = response.cur.empty() ? "USD" : withoutControlCharacters(response.cur);

    const Value* adm = &bid.adm.value;
    if (adm->is_null()) return failure(LoadAdError::InternalError, "the bid has no markup (adm)");
    // Declared out here because `adm` may point to it until the end of the function.
    Value parsed;
    // Markup may arrive as JSON text inside a string or directly as an object. Text is parsed
    // first, so both take the same path from here.
    if (adm->is_string()) {
        try {
            parsed = json::parse(adm->get_ref<const std::string&>());
        } catch (const json::ParseError& e) {
            return failure(LoadAdError::InternalError, fmt::format("the bid's markup is not JSON: {}", e.what()));
        }
        adm = &parsed;
    }
    if (!adm->is_object()) return failure(LoadAdError::InternalError, "the bid's markup is not a JSON object");
    // The response itself, or an object holding it under "native".
    const auto wrapped = adm->find("native");
    // A "native" member that is not an object is ignored, and the outer object is read as the
    // response.
    const Value& native = wrapped != adm->end() && wrapped->is_object() ? *wrapped : *adm;
    return readMarkup(json::fromOutsideJson<openrtb::NativeResponse>(native), std::move(reading));
}

}  // namespace engine::nativeads
