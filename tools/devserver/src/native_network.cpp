/*
 * Answers OpenRTB bid requests with native ads from configured ad units, serves the PNGs those ads
 * point to, and counts what follows. The constructor draws the pictures and creates the counters,
 * so the image, icon and counter maps share the keys of the configured units. mount() must come
 * before an auction, which builds its addresses from the server address kept there. Those
 * addresses carry the unit id and lead the client back to the picture and tracking handlers here.
 * Handlers can run on several worker threads at once: config and pictures are only read after
 * construction, and the counters are touched under the mutex.
 */
#include "tools/devserver/native_network.hpp"

#include "creative_image.hpp"
#include "openrtb.hpp"
#include "tools/devserver/http_json.hpp"

#include "engine/json/json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace devserver {

namespace {

namespace json = engine::json;

// The client replaces this in the view tracker's address.
constexpr const char* kViewTimeMacro = "{VIEW_MS}";
using rtb::kIconImage;
using rtb::kImageMethod;
using rtb::kImpressionEvent;
using rtb::kMainImage;
using rtb::kViewTimeEvent;
// Past this a view report is refused rather than counted.
constexpr std::uint64_t kMaxViewMilliseconds = 1000000000000;  // about 31 years

Rgb rgbOf(const std::array<std::uint8_t, 3>& colour) { return {colour[0], colour[1], colour[2]}; }

// Other stands for an entry no unit can supply: nativeAd gives it no content, so it is left out
// when optional and costs the whole ad when required.
enum class AssetKind { Title, MainImage, Icon, SponsoredBy, Other };

// One asset of a Native 1.2 request.
struct AssetRequest {
    // Echoed in the response asset, which is how the client matches an answer to what it asked
    // for.
    std::int64_t id = 0;
    AssetKind kind = AssetKind::Other;
    bool required = false;
};

// An event tracker the Native 1.2 request allows: an event type and a tracking method.
struct TrackerKind {
    // The two numbers count only as a pair: nativeAd looks a tracker up with the defaulted
    // comparison, so the right event with another method is no match.
    std::int64_t event = 0;
    std::int64_t method = 0;
    bool operator==(const TrackerKind&) const = default;
};

// What is left of a native request once checked: assets in the request's order, and trackers
// flattened to one entry per event and method. AskedNative is the form before those checks.
struct NativeRequest {
    std::vector<AssetRequest> assets;
    std::vector<TrackerKind> trackers;
};

// The members of an impression the native network reads.
struct TaggedImp : rtb::Imp {
    static constexpr auto fields() {
        using I = TaggedImp;
        return std::tuple{json::field("id", &I::id),
                          json::field("tagid", &I::tagid),
                          json::field("bidfloor", &I::bidfloor),
                          json::field("bidfloorcur", &I::bidfloorcur),
                          json::field("native", &I::native),
                          json::field("ext", &I::ext)};
    }
};

// The members of a Native 1.2 request the native network reads.
struct AskedNative : rtb::NativeRequest {
    static constexpr auto fields() {
        using N = AskedNative;
        return std::tuple{json::field("assets", &N::assets), json::field("eventtrackers", &N::eventtrackers)};
    }
};

// A native impression of a bid request, with a tag id.
struct NativeImpression {
    // Not owned: points into the vector that auction() reads the impressions into, which has to
    // stay alive and unchanged until the bids are built.
    const TaggedImp* read = nullptr;
    std::optional<double> floorUsd;  // nothing: a floor in a currency without a rate
    NativeRequest native;
};

// What kind of asset an entry asks for; img and data assets without a type are told apart by the
// ids the client gives them (3 the icon, 4 the sponsored-by text).
AssetRequest readAsset(const rtb::NativeAssetRequest& given, const std::string& where) {
    // Without an id the answer couldn't be matched to the entry. The path makes the message exact,
    // as in: imp[0].native.request.assets[2] lacks "id".
    if (!given.id) {
        throw BadRequest(fmt::format("{} lacks \"id\"", where));
    }
    AssetRequest asset;
    asset.id = *given.id;
    // Only the value 1 makes an asset required; a missing member counts as 0, and any other number
    // as optional.
    asset.required = given.required.value_or(0) == 1;
    // The first of title, img and data that is present decides the kind, even if the entry has
    // several; with none of them it stays Other.
    if (given.title) {
        asset.kind = AssetKind::Title;
    } else if (given.img) {
        const std::optional<std::int64_t>& type = given.img->type;
        // A given type wins over the id. Without a type, id 3 is the icon and id 7 a main image,
        // so one of the two flags is always true. With a type that is neither, both are false and
        // the kind is Other, even for id 3.
        const bool icon = type ? *type == kIconImage : asset.id == 3;
        const bool main = type ? *type == kMainImage : asset.id != 3;
        asset.kind = icon ? AssetKind::Icon : main ? AssetKind::MainImage : AssetKind::Other;
    } else if (given.data) {
        const std::optional<std::int64_t>& type = given.data->type;
        // The same rule as for images: the type decides when given, and id 4 counts only without
        // one.
        const bool sponsored = type ? *type == rtb::kSponsoredByData : asset.id == 4;
        asset.kind = sponsored ? AssetKind::SponsoredBy : AssetKind::Other;
    }
    return asset;
}

// The Native 1.2 request of impression imp[index]: an object, or a string holding one.
NativeRequest readNativeRequest(const rtb::NativeImp& native, std::size_t index) {
    const ordered_json& given = native.request.value;
    if (given.is_null()) {
        throw BadRequest(fmt::format("imp[{}].native lacks \"request\"", index));
    }
    const std::string requestPath = fmt::format("imp[{}].native.request", index);
    // Filled only when the request came as a string; an object is read in place further down,
    // without a copy.
    ordered_json parsed;
    if (given.is_string()) {
        try {
            parsed = engine::json::parse(given.get_ref<const std::string&>());
        } catch (const engine::json::ParseError& error) {
            // Names the inner document, so the client can tell a fault in the embedded string from
            // one in the bid request around it.
            throw BadRequest(fmt::format("{} is not valid JSON: {}", requestPath, error.what()));
        }
        // Text such as "[1]" or "5" is valid JSON and gets past the parser, but has no members to
        // read.
        if (!parsed.is_object()) {
            throw BadRequest(fmt::format("{} must hold a JSON object, not {}", requestPath, parsed.type_name()));
        }
    } else if (!given.is_object()) {
        throw BadRequest(fmt::format("{} must be a JSON object or a string holding one", requestPath));
    }
    AskedNative asked;
    try {
        asked = engine::json::fromRequestJson<AskedNative>(given.is_string() ? parsed : given);
    } catch (const engine::json::ReadError& error) {
        throw openrtb::refusedMember(error, requestPath);
    }
    // Only a missing list is refused here. An empty one passes, and later yields no ad because
    // nativeAd ends up with no assets.
    if (!asked.assets) {
        throw BadRequest(fmt::format("{} lacks \"assets\"", requestPath));
    }
    NativeRequest read;
    for (std::size_t i = 0; i < asked.assets->size(); ++i) {
        read.assets.push_back(readAsset((*asked.assets)[i], fmt::format("{}.assets[{}]", requestPath, i)));
    }
    // A named empty list, so that both branches of the choice below are lvalues and the reference
    // binds without copying the trackers. A temporary in its place would force a copy.
    const std::vector<rtb::NativeEventTrackerRequest> noTrackers;
    const std::vector<rtb::NativeEventTrackerRequest>& trackers =
        asked.eventtrackers ? *asked.eventtrackers : noTrackers;
    for (std::size_t i = 0; i < trackers.size(); ++i) {
        // Leaving out eventtrackers altogether is fine and allows no tracker, but an entry that is
        // there must have both members.
        if (!trackers[i].event || !trackers[i].methods) {
            throw BadRequest(fmt::format("{}.eventtrackers[{}] needs an integer \"event\" and an array \"methods\"",
                                         requestPath, i));
        }
        // Event 1 with methods [1, 2] becomes the pairs {1, 1} and {1, 2}; an empty methods array
        // adds nothing.
        for (const std::int64_t method : *trackers[i].methods) {
            read.trackers.push_back({*trackers[i].event, method});
        }
    }
    return read;
}

// A native impression with a tag id; nothing for any other (a banner, video, no tag id): those are
// skipped. BadRequest for a malformed floor or native request.
std::optional<NativeImpression> readImpression(const TaggedImp& imp, std::size_t index,
                                               const openrtb::CurrencyRates& rates) {
    // The floor is read before the skip below, so a malformed floor is refused even on an
    // impression this network would pass over. The native request is read only after it.
    NativeImpression read{&imp, openrtb::floorInUsd(imp, index, rates), {}};
    if (!imp.tagid || !imp.native) {
        return std::nullopt;
    }
    read.native = readNativeRequest(*imp.native, index);
    return read;
}

// The unit's Native 1.2 response to the request; nothing when it can't give a required asset, or any.
std::optional<rtb::NativeResponse> nativeAd(const ServerAddress& address, const std::string& unitId,
                                            const NativeAdUnitConfig& unit, const NativeRequest& asked,
                                            const openrtb::AuctionTerms& terms) {
    // The assets asked for that the unit has, in the request's order and with its ids; main
    // images are handed out in configured order. Without a required one there is no ad.
    const std::string base = address.baseUrl();
    rtb::NativeResponse native;
    // Index of the next main image to hand out, also the number in its address. With two images
    // and three main image entries, the first two get 0.png and 1.png; the third gets nothing,
    // which drops it if optional and ends the ad if required.
    std::size_t nextImage = 0;
    for (const AssetRequest& wanted : asked.assets) {
        rtb::NativeAsset asset;
        asset.id = wanted.id;
        // A title or icon is always filled in. A main image can run out and the sponsored-by text
        // can be empty; the asset then stays without content and the check after the switch
        // decides.
        switch (wanted.kind) {
            case AssetKind::Title: asset.title = rtb::NativeTitle{unit.headline}; break;
            case AssetKind::MainImage:
                if (nextImage < unit.images.size()) {
                    const NativeImageConfig& image = unit.images[nextImage];
                    asset.img = rtb::NativeImage{
                        kMainImage, fmt::format("{}{}/{}/{}.png", base, kNativeImagePath, unitId, nextImage),
                        image.width, image.height};
                    ++nextImage;
                }
                break;
            case AssetKind::Icon:
                asset.img = rtb::NativeImage{kIconImage, fmt::format("{}{}/{}.png", base, kNativeIconPath, unitId),
                                             unit.icon.size, unit.icon.size};
                break;
            case AssetKind::SponsoredBy:
                if (!unit.sponsoredBy.empty()) {
                    asset.data = rtb::NativeData{rtb::kSponsoredByData, unit.sponsoredBy};
                }
                break;
            case AssetKind::Other: break;
        }
        // An id alone is no answer: an asset without content is left out, or ends the ad if the
        // request requires it.
        if (asset.title || asset.img || asset.data) {
            native.assets.push_back(std::move(asset));
        } else if (wanted.required) {
            return std::nullopt;
        }
    }
    // Reached when the request listed no assets, or only optional ones that the unit couldn't
    // fill.
    if (native.assets.empty()) {
        return std::nullopt;
    }

    // Only the trackers of the event types and methods the request allows.
    const std::string test = terms.test ? "&test=1" : "";
    // All the trackers on offer; the loop below picks from them. The view macro is passed as an
    // argument because its braces inside the format string would be taken for a placeholder. It
    // stays as text in the address, as in ms={VIEW_MS}, for the client to fill in.
    const std::pair<TrackerKind, std::string> trackers[] = {
        {{kImpressionEvent, kImageMethod},
         fmt::format("{}{}?unit={}&{}&price={}", base, kNativeImpressionPath, unitId, terms.noticeQuery(),
                     openrtb::kPriceMacro)},
        {{kViewTimeEvent, kImageMethod},
         fmt::format("{}{}?unit={}{}&ms={}", base, kNativeViewPath, unitId, test, kViewTimeMacro)}};
    for (const auto& [kind, url] : trackers) {
        // Searching the request's pairs for each tracker on offer, not the reverse, means a pair
        // the request lists twice still gives one tracker, and the impression isn't reported
        // twice.
        if (std::find(asked.trackers.begin(), asked.trackers.end(), kind) != asked.trackers.end()) {
            native.eventtrackers.push_back({kind.event, kind.method, url});
        }
    }
    native.ver = "1.2";
    // The click tracker travels with the link, so it is sent whatever event trackers the request
    // allows.
    native.link = rtb::NativeLink{address.expand(unit.link),
                                  {fmt::format("{}{}?unit={}{}", base, kNativeClickPath, unitId, test)}};
    native.privacy = address.expand(unit.privacy);
    return native;
}

// A view report's milliseconds; nothing when the text is not a whole number in range.
std::optional<std::uint64_t> parseMilliseconds(const std::string& text) {
    std::uint64_t ms = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    // The whole text must be digits: "1500" gives 1500, "1.5" stops at the dot and "12x" at the x,
    // while "", "-5" and " 7" fail at once. A number too large for 64 bits comes back as an error,
    // and the limit itself is still accepted.
    if (error != std::errc() || end != text.data() + text.size() || ms > kMaxViewMilliseconds) {
        return std::nullopt;
    }
    return ms;
}

// Adds a plain "s" unless the count is 1, so 0 gives "0 fills"; it suits only nouns with a regular
// plural.
std::string counted(std::uint64_t count, std::string_view noun) {
    return fmt::format("{} {}{}", count, noun, count == 1 ? "" : "s");
}

}  // namespace

NativeNetwork::NativeNetwork(NativeNetworkConfig config) : config_(std::move(config)) {
    for (const auto& [id, unit] : config_.adUnits) {
        // Creates the entry even for a unit without images. The pictures are kept in configured
        // order, since the index nativeAd writes into an address is the position in this vector.
        std::vector<std::string>& pngs = images_[id];
        for (const NativeImageConfig& image : unit.images) {
            pngs.push_back(drawCreativePng(image.width, image.height, image.label, rgbOf(image.background)));
        }
        icons_.emplace(id, drawIconPng(unit.icon.size, unit.icon.label, rgbOf(unit.icon.background)));
        // Every configured unit gets its counters here, so later code can use at() with a known
        // id, and the map never gains a key while requests are running.
        counts_.emplace(id, NativeAdUnitCounts{});
    }
}

// Keeps a pointer to the routes' address and hands out handlers that capture this, so the address
// must outlive the auctions, and this object must outlive the routes and stay where it is.
void NativeNetwork::mount(Routes& routes) {
    address_ = &routes.address();
    routes.post(kNativeAuctionPath, [this](const Request& request, Response& response) { auction(request, response); });
    // The groups arrive in image() as matches[1], the unit id, and matches[2], the image index;
    // their order matters there.
    routes.get(std::string(kNativeImagePath) + R"(/([A-Za-z0-9._~-]+)/([0-9]+)\.png)",
               [this](const Request& request, Response& response) { image(request, response); });
    routes.get(std::string(kNativeIconPath) + R"(/([A-Za-z0-9._~-]+)\.png)",
               [this](const Request& request, Response& response) { icon(request, response); });
    routes.get(kNativeImpressionPath,
               [this](const Request& request, Response& response) { impression(request, response); });
    routes.get(kNativeClickPath, [this](const Request& request, Response& response) { click(request, response); });
    routes.get(kNativeViewPath, [this](const Request& request, Response& response) { view(request, response); });
    routes.get(kNativeReportPath, [this](const Request&, Response& response) { sendJson(response, 200, report()); });
}

// Works in two passes: every impression is read and checked first, then the bids are made. A
// malformed native impression therefore refuses the whole request before any counter has moved.
void NativeNetwork::auction(const Request& request, Response& response) {
    const ordered_json json = parseJsonObject(request.body);
    const openrtb::AuctionTerms terms = openrtb::readAuction(json, config_.rates);
    const std::vector<TaggedImp> read = openrtb::readImpressions<TaggedImp>(json);
    std::vector<NativeImpression> imps;
    for (std::size_t i = 0; i < read.size(); ++i) {
        // The index is the position in the request's own imp array, so error messages point at the
        // right entry even after others were skipped.
        if (auto imp = readImpression(read[i], i, config_.rates)) {
            imps.push_back(std::move(*imp));
        }
    }
    // Comes after the reading, so a malformed request gets its error and not a 204, and before the
    // counting, so an auction that can't be answered leaves the counters alone.
    if (!terms.answerable()) {
        response.status = 204;
        return;
    }

    openrtb::SeatBids<rtb::Bid> seatbids;
    for (const NativeImpression& imp : imps) {
        const auto found = config_.adUnits.find(*imp.read->tagid);
        if (found == config_.adUnits.end()) {
            continue;  // an unknown unit: no fill, and not counted
        }
        const std::string& unitId = found->first;
        const NativeAdUnitConfig& unit = found->second;
        // Counted before the decision to bid, so a request that ends in no fill still shows. Two
        // impressions with the same tag id count as two requests.
        count(terms.test, unitId, &NativeAdUnitCounts::requests);
        // The floor is inclusive: a unit priced 2.00 bids against a floor of 2.00. A floor without
        // a known rate can't be compared, so the unit doesn't bid.
        const bool bids =
            !unit.noFill && imp.floorUsd && unit.price >= *imp.floorUsd && !terms.blocks(unit.adomain, unit.cat);
        const std::optional<rtb::NativeResponse> native =
            bids ? nativeAd(*address_, unitId, unit, imp.native, terms) : std::nullopt;
        if (!native) {
            continue;
        }
        // One fill per impression, counted ahead of the seat loop: the same ad offered under
        // several seats gives several bids but a single fill.
        count(terms.test, unitId, &NativeAdUnitCounts::fills);
        // The markup travels as a string holding the native response.
        const std::string markup = engine::json::toText(*native);
        for (const std::string& seat : openrtb::seatsFor(*imp.read, {config_.seat})) {
            rtb::Bid bid;
            bid.id = openrtb::uniqueBidId(unitId);
            bid.impid = *imp.read->id;
            bid.price.value = terms.price(unit.price);
            bid.adomain = unit.adomain;
            bid.cat = unit.cat;
            bid.crid = unitId;
            bid.mtype = rtb::kNativeMarkup;
            bid.adm.value = markup;
            seatbids.add(seat, std::move(bid));
        }
    }
    // No bid is answered with an empty 204, not with a reply that has an empty seat list.
    if (seatbids.empty()) {
        response.status = 204;
        return;
    }
    rtb::BidResponse reply;
    reply.id = terms.id;
    reply.cur = terms.currency;
    reply.seatbid = seatbids.take();
    sendJson(response, 200, engine::json::toJson(reply));
}

// The member pointer picks which counter goes up, so one function holds the test check and the
// lock for both requests and fills.
void NativeNetwork::count(bool test, const std::string& unitId, std::uint64_t NativeAdUnitCounts::*counter) {
    if (!test) {
        const std::lock_guard lock(mutex_);
        ++(counts_.at(unitId).*counter);
    }
}

void NativeNetwork::image(const Request& request, Response& response) const {
    const auto unit = images_.find(request.matches[1].str());
    const std::string index = request.matches[2].str();
    std::size_t at = 0;
    const auto [end, error] = std::from_chars(index.data(), index.data() + index.size(), at);
    // The route lets only digits through, so parsing fails only for a number too large for the
    // index type. The unit is tested first because the size check reads through the iterator.
    if (unit == images_.end() || error != std::errc() || at >= unit->second.size()) {
        sendJson(response, 404, errorBody(fmt::format("no image at {}", request.path)));
        return;
    }
    response.set_content(unit->second[at], "image/png");
}

void NativeNetwork::icon(const Request& request, Response& response) const {
    const auto found = icons_.find(request.matches[1].str());
    if (found == icons_.end()) {
        sendJson(response, 404, errorBody(fmt::format("no icon at {}", request.path)));
        return;
    }
    response.set_content(found->second, "image/png");
}

// The common entry check of the three trackers: a missing or unknown unit is refused here, which
// is why the callers look the unit up with at() unchecked.
const std::string& NativeNetwork::trackedUnit(const Request& request) const {
    if (!request.has_param("unit")) {
        throw BadRequest(fmt::format("{} lacks the \"unit\" parameter", request.path));
    }
    const std::string unit = request.get_param_value("unit");
    const auto found = config_.adUnits.find(unit);
    if (found == config_.adUnits.end()) {
        throw BadRequest(fmt::format("unknown ad unit \"{}\"", unit));
    }
    // Returns the map's own key and not the local copy, so the reference stays valid after the
    // return, as long as the configuration doesn't change.
    return found->first;
}

void NativeNetwork::impression(const Request& request, Response& response) {
    const std::string& unit = trackedUnit(request);
    // Without a known price the impression is worth what the unit bids.
    const double price = openrtb::reportedPriceUsd(request, config_.rates).value_or(config_.adUnits.at(unit).price);
    if (openrtb::isTestNotice(request)) {
        response.status = 204;
        return;
    }
    {
        // Both fields change under one lock, so a copy taken by counts() never has an impression
        // without its price.
        const std::lock_guard lock(mutex_);
        NativeAdUnitCounts& counts = counts_.at(unit);
        ++counts.impressions;
        counts.priceSum += price;
    }
    response.status = 204;
}

// The unit is checked before the test flag, so a test click for an unknown unit is refused like a
// real one.
void NativeNetwork::click(const Request& request, Response& response) {
    const std::string& unit = trackedUnit(request);
    if (!openrtb::isTestNotice(request)) {
        const std::lock_guard lock(mutex_);
        ++counts_.at(unit).clicks;
    }
    response.status = 204;
}

void NativeNetwork::view(const Request& request, Response& response) {
    const std::string& unit = trackedUnit(request);
    const std::optional<std::uint64_t> ms =
        request.has_param("ms") ? parseMilliseconds(request.get_param_value("ms")) : std::nullopt;
    // A missing ms and an unreadable one are treated alike, and before the test flag is looked at,
    // so a test report must be well formed too.
    if (!ms) {
        throw BadRequest(fmt::format("ms must be a whole number of milliseconds from 0 to {}, not \"{}\"",
                                     kMaxViewMilliseconds, request.get_param_value("ms")));
    }
    if (!openrtb::isTestNotice(request)) {
        const std::lock_guard lock(mutex_);
        counts_.at(unit).millisecondsInView += *ms;
    }
    response.status = 204;
}

// Copies the map under the lock, so the totals belong to one moment and callers can format them
// without holding up the trackers.
std::map<std::string, NativeAdUnitCounts> NativeNetwork::counts() const {
    const std::lock_guard lock(mutex_);
    return counts_;
}

ordered_json NativeNetwork::report() const {
    // Starts as an object so that a network without units reports {} and not null. Units appear
    // sorted by id, the order of the map, including those still at zero.
    ordered_json units = ordered_json::object();
    for (const auto& [id, counts] : this->counts()) {
        units[id] = {{"requests", counts.requests},       {"fills", counts.fills},
                     {"impressions", counts.impressions}, {"clicks", counts.clicks},
                     {"revenue", counts.revenue()},       {"secondsInView", counts.secondsInView()}};
    }
    return {{"adUnits", std::move(units)}};
}

// One line per configured unit, for example: native u1: 1 request, 0 fills, 0 impressions, 0
// clicks, revenue 0.0000 USD, 0.0 s in view. Without units the text is empty.
std::string NativeNetwork::summary() const {
    std::string lines;
    for (const auto& [id, counts] : this->counts()) {
        lines += fmt::format("native {}: {}, {}, {}, {}, revenue {:.4f} USD, {:.1f} s in view\n", id,
                             counted(counts.requests, "request"), counted(counts.fills, "fill"),
                             counted(counts.impressions, "impression"), counted(counts.clicks, "click"),
                             counts.revenue(), counts.secondsInView());
    }
    return lines;
}

}  // namespace devserver
