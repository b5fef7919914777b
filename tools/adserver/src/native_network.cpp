/*
 * Plays a native ad network: it answers bid requests with ads built from the configured units,
 * serves the images those ads point to, and counts what their trackers report. An auction's reply
 * carries addresses of this same server, so the client's later image, impression, click and view
 * requests come back to the other handlers here. Configuration and drawn images are set up in the
 * constructor and only read by the handlers, while the counts and the bid number change under
 * mutex_. mount() must come before the first request, since it stores the address that auctions
 * build on. Input that can't be used is thrown as BadRequest before the counts change.
 */
#include "devserver/native_network.hpp"

#include "creative_image.hpp"
#include "devserver/http_json.hpp"
#include "json_int.hpp"

#include "engine/json/json.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace devserver {

namespace {

// The macros the client replaces in tracker addresses.
constexpr const char* kPriceMacro = "${AUCTION_PRICE}";
// Both macros must reach the client with their braces. They are passed to fmt::format as
// arguments, never as part of the format string, so fmt does not take the braces for fields.
constexpr const char* kViewTimeMacro = "{VIEW_MS}";
// Native 1.2 image types, event types and tracking methods.
constexpr int kIconImage = 1;
constexpr int kMainImage = 3;
constexpr int kSponsoredData = 1;
constexpr int kImpressionEvent = 1;
constexpr int kViewTimeEvent = 555;  // our own, from the exchange-specific range
constexpr int kImageMethod = 1;
// Bounds of tracked values; past them a report is refused rather than counted.
constexpr double kMaxTrackedPrice = 1e6;                       // CPM
constexpr std::uint64_t kMaxViewMilliseconds = 1000000000000;  // about 31 years

Rgb rgbOf(const std::array<std::uint8_t, 3>& colour) { return {colour[0], colour[1], colour[2]}; }

// Other stands for what the network can't supply. Such an asset is left out of the ad, or prevents
// the ad when it is required.
enum class AssetKind { Title, MainImage, Icon, SponsoredBy, Other };

// One asset of a Native 1.2 request.
struct AssetRequest {
    int id = 0;
    AssetKind kind = AssetKind::Other;
    bool required = false;
};

// Holds copies of what the auction needs, so nothing in it refers to the parsed JSON, which is
// gone once readBidRequest returns.
struct NativeBidRequest {
    std::string id;
    std::string impId;
    std::string tagId;
    std::vector<AssetRequest> assets;
};

// The result refers into the given object and is valid only as long as that object is.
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

// An optional integer member; nothing when absent.
std::optional<int> integerMember(const ordered_json& object, std::string_view key, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return std::nullopt;
    }
    // A member that is present but doesn't fit is an error; it is not treated as absent, so a bad
    // "type" can't slip into the choice by id in readAsset.
    const std::optional<int> number = asInt32(*found);
    if (!number) {
        throw BadRequest(fmt::format("{}.{} must be a 32-bit integer", where, key));
    }
    return number;
}

// What kind of asset an entry asks for; img and data assets without a type are told apart by the
// ids the client gives them (3 the icon, 4 the sponsored-by text).
AssetRequest readAsset(const ordered_json& value, const std::string& where) {
    requireObject(value, where);
    AssetRequest asset;
    const std::optional<int> id = integerMember(value, "id", where);
    if (!id) {
        throw BadRequest(fmt::format("{} lacks \"id\"", where));
    }
    asset.id = *id;
    // Only the value 1 makes an asset required; absent, 0 and other integers leave it optional.
    asset.required = integerMember(value, "required", where).value_or(0) == 1;
    // The first of title, img and data that is present decides the kind, and the rest are not
    // looked at. An entry with none of them stays Other.
    if (const auto title = value.find("title"); title != value.end()) {
        requireObject(*title, where + ".title");
        asset.kind = AssetKind::Title;
    } else if (const auto img = value.find("img"); img != value.end()) {
        requireObject(*img, where + ".img");
        const std::optional<int> type = integerMember(*img, "type", where + ".img");
        // A given type wins over the id: type 3 is a main image even with id 3, and type 2 is
        // neither, so the asset becomes Other. Without a type, id 3 is the icon and any other id a
        // main image.
        const bool icon = type ? *type == kIconImage : asset.id == 3;
        const bool main = type ? *type == kMainImage : asset.id != 3;
        asset.kind = icon ? AssetKind::Icon : main ? AssetKind::MainImage : AssetKind::Other;
    } else if (const auto data = value.find("data"); data != value.end()) {
        requireObject(*data, where + ".data");
        const std::optional<int> type = integerMember(*data, "type", where + ".data");
        const bool sponsored = type ? *type == kSponsoredData : asset.id == 4;
        asset.kind = sponsored ? AssetKind::SponsoredBy : AssetKind::Other;
    }
    return asset;
}

// The Native 1.2 request of an impression: an object, or a string holding one.
std::vector<AssetRequest> readNativeRequest(const ordered_json& native, const std::string& where) {
    requireObject(native, where);
    const std::string requestPath = where + ".request";
    const ordered_json& given = member(native, "request", where);
    // Declared outside the branch because request and assets below may refer into it until the
    // loop has read them all.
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
    // Both sides of the choice are lvalues, so this binds to the chosen object without copying it.
    const ordered_json& request = given.is_string() ? parsed : given;
    const ordered_json& assets = member(request, "assets", requestPath);
    if (!assets.is_array()) {
        throw BadRequest(fmt::format("{}.assets must be an array", requestPath));
    }
    std::vector<AssetRequest> read;
    for (std::size_t i = 0; i < assets.size(); ++i) {
        read.push_back(readAsset(assets[i], fmt::format("{}.assets[{}]", requestPath, i)));
    }
    return read;
}

// What the network reads of an OpenRTB 2.6 bid request: its id and the first impression's.
NativeBidRequest readBidRequest(const std::string& body) {
    const ordered_json json = parseJsonObject(body);
    NativeBidRequest request;
    request.id = textMember(json, "id", "bid request");
    const ordered_json& imps = member(json, "imp", "bid request");
    if (!imps.is_array() || imps.empty()) {
        throw BadRequest("bid request's \"imp\" must be an array of at least one impression");
    }
    // Only the first impression is answered; further ones are neither checked nor bid on.
    const ordered_json& imp = imps[0];
    requireObject(imp, "imp[0]");
    request.impId = textMember(imp, "id", "imp[0]");
    request.tagId = textMember(imp, "tagid", "imp[0]");
    if (!imp.contains("native")) {
        throw BadRequest("imp[0] lacks \"native\" (this network serves native ads only)");
    }
    request.assets = readNativeRequest(imp.at("native"), "imp[0].native");
    return request;
}

// A tracker's number parameters. Nothing when the text is not one.
std::optional<double> parsePrice(const std::string& text) {
    double price = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), price);
    // from_chars stops at the first character that doesn't fit, so the end is compared too: "1.5"
    // passes and "1.5x" doesn't. It also accepts "nan" and "inf", which isfinite turns away. A
    // macro the client left unreplaced fails at its "$".
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(price) || price < 0 ||
        price > kMaxTrackedPrice) {
        return std::nullopt;
    }
    return price;
}

std::optional<std::uint64_t> parseMilliseconds(const std::string& text) {
    std::uint64_t ms = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    // An unsigned from_chars takes no minus sign and reports a number too large for 64 bits as an
    // error, so "-5" is refused and does not wrap round.
    if (error != std::errc() || end != text.data() + text.size() || ms > kMaxViewMilliseconds) {
        return std::nullopt;
    }
    return ms;
}

// Writes "1 click" but "0 clicks" and "2 clicks"; it suits only nouns whose plural just adds an s.
std::string counted(std::uint64_t count, std::string_view noun) {
    return fmt::format("{} {}{}", count, noun, count == 1 ? "" : "s");
}

}  // namespace

NativeNetwork::NativeNetwork(NativeNetworkConfig config) : config_(std::move(config)) {
    // Images are drawn once here, so a request only sends stored bytes. Each configured unit gets
    // an entry in all three maps, even one without images, which is why counts_.at() with a
    // configured id can't throw later.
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
    // The handlers keep this pointer, so the network must outlive the routes it is mounted on.
    routes.post(kNativeAuctionPath, [this](const Request& request, Response& response) { auction(request, response); });
    // The two groups are the unit id and the image's index, read as matches[1] and matches[2] in
    // image(). The id's character set is the one the config allows for ad unit ids, so the
    // addresses an auction writes match here unescaped.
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
    const NativeBidRequest bidRequest = readBidRequest(request.body);
    const auto found = config_.adUnits.find(bidRequest.tagId);
    if (found == config_.adUnits.end()) {
        response.status = 204;  // an unknown unit: no fill, and not counted
        return;
    }
    // Refers to the key in config_, the unit's own id, which serves from here on in addresses,
    // counts and the bid.
    const std::string& unitId = found->first;
    const NativeAdUnitConfig& unit = found->second;
    {
        // The lock covers just the counter; the ad is put together without it, so auctions don't
        // hold each other up. From this point a request without an ad still counts as a request,
        // but not as a fill.
        const std::lock_guard lock(mutex_);
        ++counts_.at(unitId).requests;
    }
    if (unit.noFill) {
        response.status = 204;
        return;
    }

    // The assets asked for that the unit has, in the request's order and with its ids; main
    // images are handed out in configured order. Without a required one there is no ad.
    const std::string base = address_->baseUrl();
    ordered_json assets = ordered_json::array();
    std::size_t nextImage = 0;
    for (const AssetRequest& asked : bidRequest.assets) {
        // Starts with the id alone. A size still at 1 after the switch therefore means that the
        // unit had nothing for this asset.
        ordered_json asset = {{"id", asked.id}};
        switch (asked.kind) {
            case AssetKind::Title: asset["title"] = {{"text", unit.headline}}; break;
            case AssetKind::MainImage:
                // With two images configured and three asked for, the first two requests get
                // images 0 and 1 and the third gets none. That third is dropped if optional; if
                // required, the whole reply becomes 204.
                if (nextImage < unit.images.size()) {
                    const NativeImageConfig& image = unit.images[nextImage];
                    asset["img"] = {{"type", kMainImage},
                                    {"url", fmt::format("{}{}/{}/{}.png", base, kNativeImagePath, unitId, nextImage)},
                                    {"w", image.width},
                                    {"h", image.height}};
                    ++nextImage;
                }
                break;
            case AssetKind::Icon:
                asset["img"] = {{"type", kIconImage},
                                {"url", fmt::format("{}{}/{}.png", base, kNativeIconPath, unitId)},
                                {"w", unit.icon.size},
                                {"h", unit.icon.size}};
                break;
            case AssetKind::SponsoredBy:
                if (!unit.sponsoredBy.empty()) {
                    asset["data"] = {{"type", kSponsoredData}, {"value", unit.sponsoredBy}};
                }
                break;
            case AssetKind::Other: break;
        }
        if (asset.size() > 1) {
            assets.push_back(std::move(asset));
        } else if (asked.required) {
            response.status = 204;
            return;
        }
    }
    // Reached with nothing in the list when the request named no assets, or only optional ones the
    // unit can't supply. An ad without assets is not sent.
    if (assets.empty()) {
        response.status = 204;
        return;
    }

    // The configured link and privacy addresses are expanded for each auction, because the config
    // keeps them with the macro for this server's address. The trackers name the unit in their
    // query, which is how trackedUnit() finds it again.
    const ordered_json native = {
        {"ver", "1.2"},
        {"assets", std::move(assets)},
        {"link",
         {{"url", address_->expand(unit.link)},
          {"clicktrackers", {fmt::format("{}{}?unit={}", base, kNativeClickPath, unitId)}}}},
        {"eventtrackers",
         {{{"event", kImpressionEvent},
           {"method", kImageMethod},
           {"url", fmt::format("{}{}?unit={}&price={}", base, kNativeImpressionPath, unitId, kPriceMacro)}},
          {{"event", kViewTimeEvent},
           {"method", kImageMethod},
           {"url", fmt::format("{}{}?unit={}&ms={}", base, kNativeViewPath, unitId, kViewTimeMacro)}}}},
        {"privacy", address_->expand(unit.privacy)}};
    std::uint64_t bidNumber = 0;
    {
        // The fill is counted only now, after every way out with 204. The number is taken under
        // the same lock, so two auctions at once can't give their bids the same id.
        const std::lock_guard lock(mutex_);
        ++counts_.at(unitId).fills;
        bidNumber = ++bidsSent_;
    }
    // adm holds the ad as a string of JSON, not as a nested object, so the client has to parse it
    // a second time.
    const ordered_json bid = {{"id", fmt::format("{}-{}", unitId, bidNumber)},
                              {"impid", bidRequest.impId},
                              {"price", unit.price},
                              {"crid", unitId},
                              {"adm", native.dump()}};
    sendJson(response, 200,
             {{"id", bidRequest.id},
              {"cur", "USD"},
              {"seatbid", {{{"seat", config_.seat}, {"bid", ordered_json::array({bid})}}}}});
}

void NativeNetwork::image(const Request& request, Response& response) const {
    const auto unit = images_.find(request.matches[1].str());
    const std::string index = request.matches[2].str();
    std::size_t at = 0;
    const auto [end, error] = std::from_chars(index.data(), index.data() + index.size(), at);
    // The unit is tested first, so unit->second is read only for one that exists. An index with
    // too many digits for size_t makes from_chars fail and gets the same 404 as one past the last
    // image.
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

// Returns the key held in config_, not the local copy of the parameter, so the reference stays
// valid after the call. An id that passes here is also a key of counts_.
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
    // Without a price the impression is worth what the unit bids.
    double price = config_.adUnits.at(unit).price;
    if (request.has_param("price")) {
        // Checked before the lock is taken, so a refused report changes neither the impressions
        // nor the price sum.
        const std::optional<double> given = parsePrice(request.get_param_value("price"));
        if (!given) {
            throw BadRequest(fmt::format("price must be a number from 0 to {}, not \"{}\"", kMaxTrackedPrice,
                                         request.get_param_value("price")));
        }
        price = *given;
    }
    {
        // Both values change under one lock, so a copy taken by counts() never has the impression
        // without its price.
        const std::lock_guard lock(mutex_);
        NativeAdUnitCounts& counts = counts_.at(unit);
        ++counts.impressions;
        counts.priceSum += price;
    }
    response.status = 204;
}

void NativeNetwork::click(const Request& request, Response& response) {
    const std::string& unit = trackedUnit(request);
    {
        const std::lock_guard lock(mutex_);
        ++counts_.at(unit).clicks;
    }
    response.status = 204;
}

void NativeNetwork::view(const Request& request, Response& response) {
    const std::string& unit = trackedUnit(request);
    // A missing parameter and an unreadable one both end as nothing and share the error below;
    // unlike a price, the time in view has no default.
    const std::optional<std::uint64_t> ms =
        request.has_param("ms") ? parseMilliseconds(request.get_param_value("ms")) : std::nullopt;
    if (!ms) {
        throw BadRequest(fmt::format("ms must be a whole number of milliseconds from 0 to {}, not \"{}\"",
                                     kMaxViewMilliseconds, request.get_param_value("ms")));
    }
    {
        const std::lock_guard lock(mutex_);
        counts_.at(unit).millisecondsInView += *ms;
    }
    response.status = 204;
}

std::map<std::string, NativeAdUnitCounts> NativeNetwork::counts() const {
    // Returns a copy made under the lock. report() and summary() format from such a copy, so their
    // figures belong to one moment and the trackers don't wait for the formatting.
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
        // Writes one line a unit, in the map's order by id, each with its own line break; without
        // units the text is empty.
        lines += fmt::format("native {}: {}, {}, {}, {}, revenue {:.4f} USD, {:.1f} s in view\n", id,
                             counted(counts.requests, "request"), counted(counts.fills, "fill"),
                             counted(counts.impressions, "impression"), counted(counts.clicks, "click"),
                             counts.revenue(), counts.secondsInView());
    }
    return lines;
}

}  // namespace devserver
