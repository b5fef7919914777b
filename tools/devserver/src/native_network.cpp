#include "tools/devserver/native_network.hpp"

#include "creative_image.hpp"
#include "json_int.hpp"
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

enum class AssetKind { Title, MainImage, Icon, SponsoredBy, Other };

// One asset of a Native 1.2 request.
struct AssetRequest {
    int id = 0;
    AssetKind kind = AssetKind::Other;
    bool required = false;
};

// An event tracker the Native 1.2 request allows: an event type and a tracking method.
struct TrackerKind {
    int event = 0;
    int method = 0;
    bool operator==(const TrackerKind&) const = default;
};

struct NativeRequest {
    std::vector<AssetRequest> assets;
    std::vector<TrackerKind> trackers;
};

// A native impression of a bid request, with a tag id.
struct NativeImpression {
    const ordered_json* json = nullptr;
    std::string where;  // "imp[N]"
    std::string id;
    std::string tagId;
    std::optional<double> floorUsd;  // nothing: a floor in a currency without a rate
    NativeRequest native;
};

const ordered_json& member(const ordered_json& object, std::string_view key, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end()) {
        throw BadRequest(fmt::format("{} lacks \"{}\"", where, key));
    }
    return *found;
}

std::string textMember(const ordered_json& object, std::string_view key, const std::string& where) {
    const ordered_json& value = member(object, key, where);
    if (!value.is_string()) {
        throw BadRequest(fmt::format("{}.{} must be a string", where, key));
    }
    return value.get<std::string>();
}

void requireObject(const ordered_json& value, const std::string& where) {
    if (!value.is_object()) {
        throw BadRequest(fmt::format("{} must be an object, not {}", where, value.type_name()));
    }
}

// What kind of asset an entry asks for; img and data assets without a type are told apart by the
// ids the client gives them (3 the icon, 4 the sponsored-by text).
AssetRequest readAsset(const ordered_json& value, const std::string& where) {
    requireObject(value, where);
    AssetRequest asset;
    const std::optional<int> id = openrtb::integerMember(value, "id", where + ".");
    if (!id) {
        throw BadRequest(fmt::format("{} lacks \"id\"", where));
    }
    asset.id = *id;
    asset.required = openrtb::integerMember(value, "required", where + ".").value_or(0) == 1;
    if (const auto title = value.find("title"); title != value.end()) {
        requireObject(*title, where + ".title");
        asset.kind = AssetKind::Title;
    } else if (const auto img = value.find("img"); img != value.end()) {
        requireObject(*img, where + ".img");
        const std::optional<int> type = openrtb::integerMember(*img, "type", where + ".img.");
        const bool icon = type ? *type == kIconImage : asset.id == 3;
        const bool main = type ? *type == kMainImage : asset.id != 3;
        asset.kind = icon ? AssetKind::Icon : main ? AssetKind::MainImage : AssetKind::Other;
    } else if (const auto data = value.find("data"); data != value.end()) {
        requireObject(*data, where + ".data");
        const std::optional<int> type = openrtb::integerMember(*data, "type", where + ".data.");
        const bool sponsored = type ? *type == rtb::kSponsoredByData : asset.id == 4;
        asset.kind = sponsored ? AssetKind::SponsoredBy : AssetKind::Other;
    }
    return asset;
}

// The Native 1.2 request of an impression: an object, or a string holding one.
NativeRequest readNativeRequest(const ordered_json& native, const std::string& where) {
    requireObject(native, where);
    const std::string requestPath = where + ".request";
    const ordered_json& given = member(native, "request", where);
    ordered_json parsed;
    if (given.is_string()) {
        try {
            parsed = engine::json::parse(given.get<std::string>());
        } catch (const engine::json::ParseError& error) {
            throw BadRequest(fmt::format("{} is not valid JSON: {}", requestPath, error.what()));
        }
        if (!parsed.is_object()) {
            throw BadRequest(fmt::format("{} must hold a JSON object, not {}", requestPath, parsed.type_name()));
        }
    } else if (!given.is_object()) {
        throw BadRequest(fmt::format("{} must be a JSON object or a string holding one", requestPath));
    }
    const ordered_json& request = given.is_string() ? parsed : given;
    const ordered_json& assets = member(request, "assets", requestPath);
    if (!assets.is_array()) {
        throw BadRequest(fmt::format("{}.assets must be an array", requestPath));
    }
    NativeRequest read;
    for (std::size_t i = 0; i < assets.size(); ++i) {
        read.assets.push_back(readAsset(assets[i], fmt::format("{}.assets[{}]", requestPath, i)));
    }
    if (const auto trackers = request.find("eventtrackers"); trackers != request.end()) {
        if (!trackers->is_array()) {
            throw BadRequest(fmt::format("{}.eventtrackers must be an array", requestPath));
        }
        for (std::size_t i = 0; i < trackers->size(); ++i) {
            const std::string trackerPath = fmt::format("{}.eventtrackers[{}]", requestPath, i);
            const ordered_json& tracker = (*trackers)[i];
            requireObject(tracker, trackerPath);
            const std::optional<int> event = openrtb::integerMember(tracker, "event", trackerPath + ".");
            const ordered_json& methods = member(tracker, "methods", trackerPath);
            if (!event || !methods.is_array()) {
                throw BadRequest(fmt::format("{} needs an integer \"event\" and an array \"methods\"", trackerPath));
            }
            for (std::size_t m = 0; m < methods.size(); ++m) {
                const std::optional<int> method = asInt32(methods[m]);
                if (!method) {
                    throw BadRequest(fmt::format("{}.methods[{}] must be a 32-bit integer", trackerPath, m));
                }
                read.trackers.push_back({*event, *method});
            }
        }
    }
    return read;
}

// A native impression with a tag id; nothing for any other (a banner, video, no tag id): those are
// skipped. BadRequest for an impression that is no object, has no id, or has a malformed field.
std::optional<NativeImpression> readImpression(const ordered_json& imp, const std::string& where,
                                               const openrtb::CurrencyRates& rates) {
    requireObject(imp, where);
    NativeImpression read{&imp, where, textMember(imp, "id", where), {}, openrtb::floorInUsd(imp, where, rates), {}};
    if (!imp.contains("tagid") || !imp.contains("native")) {
        return std::nullopt;
    }
    read.tagId = textMember(imp, "tagid", where);
    read.native = readNativeRequest(imp.at("native"), where + ".native");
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
    std::size_t nextImage = 0;
    for (const AssetRequest& wanted : asked.assets) {
        rtb::NativeAsset asset;
        asset.id = wanted.id;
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
        if (asset.title || asset.img || asset.data) {
            native.assets.push_back(std::move(asset));
        } else if (wanted.required) {
            return std::nullopt;
        }
    }
    if (native.assets.empty()) {
        return std::nullopt;
    }

    // Only the trackers of the event types and methods the request allows.
    const std::string test = terms.test ? "&test=1" : "";
    const std::pair<TrackerKind, std::string> trackers[] = {
        {{kImpressionEvent, kImageMethod},
         fmt::format("{}{}?unit={}&{}&price={}", base, kNativeImpressionPath, unitId, terms.noticeQuery(),
                     openrtb::kPriceMacro)},
        {{kViewTimeEvent, kImageMethod},
         fmt::format("{}{}?unit={}{}&ms={}", base, kNativeViewPath, unitId, test, kViewTimeMacro)}};
    for (const auto& [kind, url] : trackers) {
        if (std::find(asked.trackers.begin(), asked.trackers.end(), kind) != asked.trackers.end()) {
            native.eventtrackers.push_back({kind.event, kind.method, url});
        }
    }
    native.ver = "1.2";
    native.link = rtb::NativeLink{address.expand(unit.link),
                                  {fmt::format("{}{}?unit={}{}", base, kNativeClickPath, unitId, test)}};
    native.privacy = address.expand(unit.privacy);
    return native;
}

// A view report's milliseconds; nothing when the text is not a whole number in range.
std::optional<std::uint64_t> parseMilliseconds(const std::string& text) {
    std::uint64_t ms = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    if (error != std::errc() || end != text.data() + text.size() || ms > kMaxViewMilliseconds) {
        return std::nullopt;
    }
    return ms;
}

std::string counted(std::uint64_t count, std::string_view noun) {
    return fmt::format("{} {}{}", count, noun, count == 1 ? "" : "s");
}

}  // namespace

NativeNetwork::NativeNetwork(NativeNetworkConfig config) : config_(std::move(config)) {
    for (const auto& [id, unit] : config_.adUnits) {
        std::vector<std::string>& pngs = images_[id];
        for (const NativeImageConfig& image : unit.images) {
            pngs.push_back(drawCreativePng(image.width, image.height, image.label, rgbOf(image.background)));
        }
        icons_.emplace(id, drawIconPng(unit.icon.size, unit.icon.label, rgbOf(unit.icon.background)));
        counts_.emplace(id, NativeAdUnitCounts{});
    }
}

void NativeNetwork::mount(Routes& routes) {
    address_ = &routes.address();
    routes.post(kNativeAuctionPath, [this](const Request& request, Response& response) { auction(request, response); });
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

void NativeNetwork::auction(const Request& request, Response& response) {
    const ordered_json json = parseJsonObject(request.body);
    const openrtb::AuctionTerms terms = openrtb::readAuction(json, config_.rates);
    std::vector<NativeImpression> imps;
    for (std::size_t i = 0; i < terms.imps->size(); ++i) {
        if (auto imp = readImpression((*terms.imps)[i], fmt::format("imp[{}]", i), config_.rates)) {
            imps.push_back(std::move(*imp));
        }
    }
    if (!terms.answerable()) {
        response.status = 204;
        return;
    }

    openrtb::SeatBids<rtb::Bid> seatbids;
    for (const NativeImpression& imp : imps) {
        const auto found = config_.adUnits.find(imp.tagId);
        if (found == config_.adUnits.end()) {
            continue;  // an unknown unit: no fill, and not counted
        }
        const std::string& unitId = found->first;
        const NativeAdUnitConfig& unit = found->second;
        count(terms.test, unitId, &NativeAdUnitCounts::requests);
        const bool bids =
            !unit.noFill && imp.floorUsd && unit.price >= *imp.floorUsd && !terms.blocks(unit.adomain, unit.cat);
        const std::optional<rtb::NativeResponse> native =
            bids ? nativeAd(*address_, unitId, unit, imp.native, terms) : std::nullopt;
        if (!native) {
            continue;
        }
        count(terms.test, unitId, &NativeAdUnitCounts::fills);
        // The markup travels as a string holding the native response.
        const std::string markup = engine::json::toText(*native);
        for (const std::string& seat : openrtb::seatsFor(*imp.json, imp.where, {config_.seat})) {
            rtb::Bid bid;
            bid.id = openrtb::uniqueBidId(unitId);
            bid.impid = imp.id;
            bid.price.value = terms.price(unit.price);
            bid.adomain = unit.adomain;
            bid.cat = unit.cat;
            bid.crid = unitId;
            bid.mtype = rtb::kNativeMarkup;
            bid.adm.value = markup;
            seatbids.add(seat, std::move(bid));
        }
    }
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

const std::string& NativeNetwork::trackedUnit(const Request& request) const {
    if (!request.has_param("unit")) {
        throw BadRequest(fmt::format("{} lacks the \"unit\" parameter", request.path));
    }
    const std::string unit = request.get_param_value("unit");
    const auto found = config_.adUnits.find(unit);
    if (found == config_.adUnits.end()) {
        throw BadRequest(fmt::format("unknown ad unit \"{}\"", unit));
    }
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
        const std::lock_guard lock(mutex_);
        NativeAdUnitCounts& counts = counts_.at(unit);
        ++counts.impressions;
        counts.priceSum += price;
    }
    response.status = 204;
}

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

std::map<std::string, NativeAdUnitCounts> NativeNetwork::counts() const {
    const std::lock_guard lock(mutex_);
    return counts_;
}

ordered_json NativeNetwork::report() const {
    ordered_json units = ordered_json::object();
    for (const auto& [id, counts] : this->counts()) {
        units[id] = {{"requests", counts.requests},       {"fills", counts.fills},
                     {"impressions", counts.impressions}, {"clicks", counts.clicks},
                     {"revenue", counts.revenue()},       {"secondsInView", counts.secondsInView()}};
    }
    return {{"adUnits", std::move(units)}};
}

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
