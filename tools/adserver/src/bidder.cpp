/*
 * Answers banner bid requests from a fixed configuration and counts what each seat asked for, won
 * a place in and showed. The constructor turns the configuration into lookup tables: images by
 * size and indexes, and seat and price by bid id. An auction first checks the whole request, then
 * builds bids whose markup links back to the pixel, win notice and creative routes, and last
 * updates the counts. The tables don't change after construction and are read without the lock;
 * only the counts, which auctions and pixels update from several threads, need it.
 */
#include "devserver/bidder.hpp"

#include "creative_image.hpp"
#include "devserver/http_json.hpp"
#include "json_int.hpp"

#include <fmt/format.h>

#include <cctype>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace devserver {

namespace {

// The price macro of OpenRTB: the pixel's form is the one the kit replaces, the win notice's the
// standard "${...}" form, which the kit sends as it is.
constexpr const char* kPixelPriceMacro = "{AUCTION_PRICE}";
constexpr const char* kWinPriceMacro = "${AUCTION_PRICE}";

// What the bidder reads of one impression of a bid request.
struct Impression {
    std::string id;
    // The order matters: auction() answers the first of these that is configured.
    std::vector<std::string> sizes;  // "WIDTHxHEIGHT": banner.w and banner.h, then banner.format
};

struct BidRequest {
    std::string id;
    std::vector<Impression> imps;
};

// Returns the "300x250" form under which the configuration lists its sizes. With neither side
// present there is simply no size; one side alone, or a side that isn't a 32-bit integer, throws
// and so refuses the request. The where text is the path shown in the error, such as
// "imp[0].banner.format[1]".
std::optional<std::string> sizeOf(const ordered_json& object, const std::string& where) {
    const auto width = object.find("w");
    const auto height = object.find("h");
    if (width == object.end() && height == object.end()) {
        return std::nullopt;
    }
    for (const auto& [key, value] : {std::pair{"w", width}, std::pair{"h", height}}) {
        if (value == object.end()) {
            throw BadRequest(fmt::format("{} has no \"{}\" to go with the other side", where, key));
        }
        if (!asInt32(*value)) {
            throw BadRequest(fmt::format("{}.{} must be a 32-bit integer", where, key));
        }
    }
    // The loop has checked both sides by now, so neither iterator is the end and neither optional
    // is empty.
    return fmt::format("{}x{}", *asInt32(*width), *asInt32(*height));
}

// One faulty impression refuses the whole request, even when the others are usable.
Impression readImpression(const ordered_json& value, const std::string& where) {
    if (!value.is_object()) {
        throw BadRequest(fmt::format("{} must be an object, not {}", where, value.type_name()));
    }
    const auto id = value.find("id");
    if (id == value.end()) {
        throw BadRequest(fmt::format("{} lacks \"id\"", where));
    }
    if (!id->is_string()) {
        throw BadRequest(fmt::format("{}.id must be a string", where));
    }
    const auto banner = value.find("banner");
    if (banner == value.end()) {
        throw BadRequest(fmt::format("{} lacks \"banner\" (this bidder bids on banners only)", where));
    }
    const std::string bannerPath = where + ".banner";
    if (!banner->is_object()) {
        throw BadRequest(fmt::format("{} must be an object, not {}", bannerPath, banner->type_name()));
    }
    Impression impression{id->get<std::string>(), {}};
    // A banner that states no size is accepted with an empty list, and auction() then passes over
    // the impression.
    if (auto size = sizeOf(*banner, bannerPath)) {
        impression.sizes.push_back(std::move(*size));
    }
    if (const auto formats = banner->find("format"); formats != banner->end()) {
        if (!formats->is_array()) {
            throw BadRequest(fmt::format("{}.format must be an array", bannerPath));
        }
        for (std::size_t i = 0; i < formats->size(); ++i) {
            const std::string formatPath = fmt::format("{}.format[{}]", bannerPath, i);
            const ordered_json& format = (*formats)[i];
            if (!format.is_object()) {
                throw BadRequest(fmt::format("{} must be an object", formatPath));
            }
            // An entry with neither w nor h is skipped rather than refused.
            if (auto size = sizeOf(format, formatPath)) {
                impression.sizes.push_back(std::move(*size));
            }
        }
    }
    return impression;
}

// The fields OpenRTB requires of a banner bid request: id, and imp with at least one impression,
// each with an id and a banner.
BidRequest readBidRequest(const std::string& body) {
    const ordered_json json = parseJsonObject(body);
    const auto id = json.find("id");
    if (id == json.end()) {
        throw BadRequest("bid request lacks \"id\"");
    }
    if (!id->is_string()) {
        throw BadRequest("bid request's \"id\" must be a string");
    }
    const auto imps = json.find("imp");
    if (imps == json.end()) {
        throw BadRequest("bid request lacks \"imp\"");
    }
    // An empty array is refused too, so auction() has at least one impression to look at.
    if (!imps->is_array() || imps->empty()) {
        throw BadRequest("bid request's \"imp\" must be an array of at least one impression");
    }
    BidRequest request{id->get<std::string>(), {}};
    for (std::size_t i = 0; i < imps->size(); ++i) {
        request.imps.push_back(readImpression((*imps)[i], fmt::format("imp[{}]", i)));
    }
    return request;
}

// Percent-encodes all but the unreserved characters, for a query value or a path segment.
std::string urlEncode(std::string_view text) {
    std::string encoded;
    for (const char c : text) {
        // std::isalnum is undefined for negative values, which a plain char can hold for bytes
        // above 127. Such bytes are encoded one by one, so "é" in UTF-8 becomes "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            encoded += fmt::format("%{:02X}", byte);
        }
    }
    return encoded;
}

// Works in one pass, so the ampersands it adds aren't escaped again. Single quotes stay as they
// are; the markup in auction() puts its attributes in double quotes.
std::string htmlEscape(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

// The second bid of the first seat for 300x250 has the key "300x250/0/1". The constructor stores
// images under it, auction() puts it in the URL and creative() rebuilds it from the path, so the
// three must keep the same form.
std::string creativeKey(std::string_view size, std::size_t seat, std::size_t bid) {
    return fmt::format("{}/{}/{}", size, seat, bid);
}

}  // namespace

// The body reads config_, since the parameter has been moved from.
Bidder::Bidder(BidderConfig config) : config_(std::move(config)), pixel_(transparentPixelPng()) {
    for (const auto& [size, reply] : config_.sizes) {
        for (std::size_t seat = 0; seat < reply.seatbid.size(); ++seat) {
            // Done before the bid loop, so a seat without bids is counted as well. A seat that
            // appears under several sizes shares one entry.
            seatCounts_.try_emplace(reply.seatbid[seat].seat);
            for (std::size_t bid = 0; bid < reply.seatbid[seat].bid.size(); ++bid) {
                const BidConfig& configured = reply.seatbid[seat].bid[bid];
                // try_emplace keeps the first entry when a bid id occurs again, so later pixels
                // for that id are credited to the first seat and price met in this loop.
                bidSeats_.try_emplace(configured.id, reply.seatbid[seat].seat, configured.price);
                const Rgb background{configured.background[0], configured.background[1], configured.background[2]};
                creatives_.emplace(creativeKey(size, seat, bid),
                                   drawCreativePng(reply.width, reply.height, configured.label, background));
            }
        }
    }
}

void Bidder::mount(Routes& routes) {
    // Only the address object is kept here. The port isn't known until the server listens, so
    // auction() builds the base URL for each request.
    address_ = &routes.address();
    routes.post(kAuctionPath, [this](const Request& request, Response& response) { auction(request, response); });
    // The win notice is acknowledged with an empty text and changes no count.
    routes.get(kWinNoticePath, [](const Request&, Response& response) { response.set_content("", "text/plain"); });
    routes.get(kPixelPath, [this](const Request& request, Response& response) { pixel(request, response); });
    // The three groups, size, seat index and bid index, are what creative() reads as matches 1 to
    // 3.
    routes.get(std::string(kCreativePath) + R"(/([0-9]+x[0-9]+)/([0-9]+)/([0-9]+)\.png)",
               [this](const Request& request, Response& response) { creative(request, response); });
}

void Bidder::auction(const Request& request, Response& response) {
    // Throws on a malformed request, before any count changes.
    const BidRequest bidRequest = readBidRequest(request.body);
    const std::string base = address_->baseUrl();
    ordered_json seatbids = ordered_json::array();
    // The reply has a single status, bidid and currency, so they come from the first impression
    // that has an answer; later ones add only their bids.
    const SizeConfig* first = nullptr;
    std::set<std::string> bidding;
    for (const Impression& imp : bidRequest.imps) {
        const SizeConfig* reply = nullptr;
        std::string size;
        // For example, an impression offering 320x50 and then 300x250, with only the latter
        // configured, is answered as 300x250.
        for (const std::string& offered : imp.sizes) {
            if (const auto found = config_.sizes.find(offered); found != config_.sizes.end()) {
                reply = &found->second;
                size = offered;
                break;
            }
        }
        // A configured size without seats counts as no answer, just like an unknown size.
        if (!reply || reply->seatbid.empty()) {
            continue;
        }
        first = first ? first : reply;
        for (std::size_t seat = 0; seat < reply->seatbid.size(); ++seat) {
            ordered_json bids = ordered_json::array();
            for (std::size_t index = 0; index < reply->seatbid[seat].bid.size(); ++index) {
                const BidConfig& bid = reply->seatbid[seat].bid[index];
                // Both ids are encoded so that a character such as "&" in them can't split the
                // query.
                const std::string ids = fmt::format("bid={}&imp={}", urlEncode(bid.id), urlEncode(imp.id));
                const std::string creativeUrl =
                    fmt::format("{}{}/{}.png", base, kCreativePath, creativeKey(size, seat, index));
                // The macro is passed as an argument, so its braces reach the URL literally
                // instead of being read as a format field. The same goes for the win notice below.
                const std::string pixelUrl = fmt::format("{}{}?{}&price={}", base, kPixelPath, ids, kPixelPriceMacro);
                const std::string adm = fmt::format(
                    R"(<a href="https://example.invalid/"><img src="{}" width="{}" height="{}" alt="{}"></a>)"
                    R"(<img src="{}" width="1" height="1" alt="">)",
                    creativeUrl, reply->width, reply->height, htmlEscape(bid.label), pixelUrl);
                bids.push_back({{"id", bid.id},
                                {"adid", bid.adid},
                                {"cat", bid.cat},
                                {"adm", adm},
                                {"iurl", creativeUrl},
                                {"attr", bid.attr},
                                {"adomain", bid.adomain},
                                {"cid", bid.cid},
                                {"crid", bid.crid},
                                {"impid", imp.id},
                                {"price", bid.price},
                                {"nurl", fmt::format("{}{}?{}&price={}", base, kWinNoticePath, ids, kWinPriceMacro)},
                                {"w", reply->width},
                                {"h", reply->height}});
            }
            // A set, so a seat that bids on several impressions of one request gets a single fill,
            // and fills never exceed requests. This has to come before bids is moved away.
            if (!bids.empty()) {
                bidding.insert(reply->seatbid[seat].seat);
            }
            // One entry per seat and impression: a seat that answers two impressions appears
            // twice. A seat without bids is listed with an empty array but gets no fill.
            seatbids.push_back({{"seat", reply->seatbid[seat].seat}, {"bid", std::move(bids)}});
        }
    }
    {
        // Held only while the counts change, not while the reply is built. Each configured seat
        // gets the request, whether or not it had a bid, and count() adds 0 or 1 to its fills.
        const std::lock_guard lock(mutex_);
        for (auto& [seat, counts] : seatCounts_) {
            ++counts.requests;
            counts.fills += bidding.count(seat);
        }
    }
    if (!first) {
        response.status = 204;  // no bid, and no body
        return;
    }
    // The status comes from the configuration, so a size can be set up to answer with one other
    // than 200.
    sendJson(response, first->status,
             {{"bidid", first->bidid}, {"id", bidRequest.id}, {"cur", first->cur}, {"seatbid", std::move(seatbids)}});
}

// Only the "bid" parameter is read: the price added is the configured one, not the one in the URL.
// A pixel for a bid at 4.0 adds 4.0 to the sum, which revenue() turns into 0.004. Loading the same
// pixel again counts again.
void Bidder::pixel(const Request& request, Response& response) {
    if (const auto bid = bidSeats_.find(request.get_param_value("bid")); bid != bidSeats_.end()) {
        const std::lock_guard lock(mutex_);
        // at() finds the seat because the constructor enters each seat in the counts before its
        // bids.
        BidderSeatCounts& counts = seatCounts_.at(bid->second.first);
        ++counts.impressions;
        counts.priceSum += bid->second.second;
    }
    // Sent for unknown bids too, so the image loads either way.
    response.set_content(pixel_, "image/png");
}

// Returns a copy made under the lock, so the figures belong together and the caller needs no lock
// to read them.
std::map<std::string, BidderSeatCounts> Bidder::seatCounts() const {
    const std::lock_guard lock(mutex_);
    return seatCounts_;
}

void Bidder::creative(const Request& request, Response& response) const {
    // The indexes are compared as text, not as numbers: "00" passes the route's pattern but
    // matches no key, and gets the 404.
    const auto found = creatives_.find(
        fmt::format("{}/{}/{}", request.matches[1].str(), request.matches[2].str(), request.matches[3].str()));
    if (found == creatives_.end()) {
        sendJson(response, 404, errorBody(fmt::format("no creative at {}", request.path)));
        return;
    }
    response.set_content(found->second, "image/png");
}

}  // namespace devserver
