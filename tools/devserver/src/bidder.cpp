#include "tools/devserver/bidder.hpp"

#include "creative_image.hpp"
#include "json_int.hpp"
#include "openrtb.hpp"
#include "tools/devserver/http_json.hpp"

#include <fmt/format.h>

#include <cctype>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace devserver {

namespace {

namespace json = engine::json;

// A display bid: the shared bid's members in the key order that display clients read.
struct DisplayBid : rtb::Bid {
    static constexpr auto fields() {
        using B = DisplayBid;
        return std::tuple{json::field("id", &B::id),
                          json::omittableField("adid", &B::adid),
                          json::field("cat", &B::cat),
                          json::field("adm", &B::adm),
                          json::omittableField("iurl", &B::iurl),
                          json::omittableField("attr", &B::attr),
                          json::field("adomain", &B::adomain),
                          json::omittableField("cid", &B::cid),
                          json::field("crid", &B::crid),
                          json::field("impid", &B::impid),
                          json::field("price", &B::price),
                          json::omittableField("nurl", &B::nurl),
                          json::omittableField("w", &B::w),
                          json::omittableField("h", &B::h),
                          json::omittableField("mtype", &B::mtype)};
    }
};

// What the bidder reads of one impression of a bid request.
struct Impression {
    const ordered_json* json = nullptr;
    std::string where;  // "imp[N]"
    std::string id;
    std::vector<std::string> sizes;  // "WIDTHxHEIGHT": banner.w and banner.h, then banner.format
    std::optional<double> floorUsd;  // nothing: a floor in a currency without a rate
};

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
            throw BadRequest(fmt::format("{}.{} must be a whole number that fits 32 bits", where, key));
        }
    }
    return fmt::format("{}x{}", *asInt32(*width), *asInt32(*height));
}

// An impression without a banner (native, video, audio) has no sizes: it is skipped.
Impression readImpression(const ordered_json& value, const std::string& where, const openrtb::CurrencyRates& rates) {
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
    Impression impression{&value, where, id->get<std::string>(), {}, openrtb::floorInUsd(value, where, rates)};
    const auto banner = value.find("banner");
    if (banner == value.end()) {
        return impression;
    }
    const std::string bannerPath = where + ".banner";
    if (!banner->is_object()) {
        throw BadRequest(fmt::format("{} must be an object, not {}", bannerPath, banner->type_name()));
    }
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
            if (auto size = sizeOf(format, formatPath)) {
                impression.sizes.push_back(std::move(*size));
            }
        }
    }
    return impression;
}

// Percent-encodes all but the unreserved characters, for a query value or a path segment.
std::string urlEncode(std::string_view text) {
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            encoded += fmt::format("%{:02X}", byte);
        }
    }
    return encoded;
}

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

std::string creativeKey(std::string_view size, std::size_t seat, std::size_t bid) {
    return fmt::format("{}/{}/{}", size, seat, bid);
}

}  // namespace

Bidder::Bidder(BidderConfig config) : config_(std::move(config)), pixel_(transparentPixelPng()) {
    for (const auto& [size, reply] : config_.sizes) {
        for (std::size_t seat = 0; seat < reply.seatbid.size(); ++seat) {
            seatCounts_.try_emplace(reply.seatbid[seat].seat);
            for (std::size_t bid = 0; bid < reply.seatbid[seat].bid.size(); ++bid) {
                const BidConfig& configured = reply.seatbid[seat].bid[bid];
                bidSeats_.try_emplace(configured.id, reply.seatbid[seat].seat, configured.price);
                const Rgb background{configured.background[0], configured.background[1], configured.background[2]};
                creatives_.emplace(creativeKey(size, seat, bid),
                                   drawCreativePng(reply.width, reply.height, configured.label, background));
            }
        }
    }
}

void Bidder::mount(Routes& routes) {
    address_ = &routes.address();
    routes.post(kAuctionPath, [this](const Request& request, Response& response) { auction(request, response); });
    routes.get(kWinNoticePath, [this](const Request& request, Response& response) {
        notice(request, true);
        response.set_content("", "text/plain");
    });
    routes.get(kPixelPath, [this](const Request& request, Response& response) {
        notice(request, false);
        response.set_content(pixel_, "image/png");
    });
    routes.get(kBidderReportPath, [this](const Request&, Response& response) { sendJson(response, 200, report()); });
    routes.get(std::string(kCreativePath) + R"(/([0-9]+x[0-9]+)/([0-9]+)/([0-9]+)\.png)",
               [this](const Request& request, Response& response) { creative(request, response); });
}

void Bidder::auction(const Request& request, Response& response) {
    const ordered_json json = parseJsonObject(request.body);
    const openrtb::AuctionTerms terms = openrtb::readAuction(json, config_.rates);
    std::vector<Impression> imps;
    for (std::size_t i = 0; i < terms.imps->size(); ++i) {
        imps.push_back(readImpression((*terms.imps)[i], fmt::format("imp[{}]", i), config_.rates));
    }
    std::set<std::string> filled;  // the configured seats that bid
    const auto countRequest = [&] {
        if (terms.test) {
            return;
        }
        const std::lock_guard lock(mutex_);
        for (auto& [seat, counts] : seatCounts_) {
            ++counts.requests;
            counts.fills += filled.count(seat);
        }
    };
    if (!terms.answerable()) {
        countRequest();
        response.status = 204;
        return;
    }

    const std::string base = address_->baseUrl();
    openrtb::SeatBids<DisplayBid> seatbids;
    const SizeConfig* first = nullptr;  // the size of the first impression bid on
    for (const Impression& imp : imps) {
        const SizeConfig* reply = nullptr;
        std::string size;
        for (const std::string& offered : imp.sizes) {
            if (const auto found = config_.sizes.find(offered); found != config_.sizes.end()) {
                reply = &found->second;
                size = offered;
                break;
            }
        }
        if (!reply || !imp.floorUsd) {
            continue;
        }
        std::vector<std::string> configured;
        for (const SeatConfig& seat : reply->seatbid) {
            configured.push_back(seat.seat);
        }
        const std::vector<std::string> seats = openrtb::seatsFor(*imp.json, imp.where, configured);
        for (std::size_t named = 0; named < seats.size(); ++named) {
            const std::size_t seat = named % reply->seatbid.size();
            for (std::size_t index = 0; index < reply->seatbid[seat].bid.size(); ++index) {
                const BidConfig& bid = reply->seatbid[seat].bid[index];
                if (bid.price < *imp.floorUsd || terms.blocks(bid.adomain, bid.cat)) {
                    continue;
                }
                const std::string bidId = openrtb::uniqueBidId(bid.id);
                const std::string query = fmt::format("bid={}&imp={}&{}&price={}", urlEncode(bidId), urlEncode(imp.id),
                                                      terms.noticeQuery(), openrtb::kPriceMacro);
                const std::string creativeUrl =
                    fmt::format("{}{}/{}.png", base, kCreativePath, creativeKey(size, seat, index));
                const std::string adm = fmt::format(
                    R"(<a href="https://example.invalid/"><img src="{}" width="{}" height="{}" alt="{}"></a>)"
                    R"(<img src="{}{}?{}" width="1" height="1" alt="">)",
                    creativeUrl, reply->width, reply->height, htmlEscape(bid.label), base, kPixelPath, query);
                DisplayBid made;
                made.id = bidId;
                made.adid = bid.adid;
                made.cat = bid.cat;
                made.adm.value = adm;
                made.iurl = creativeUrl;
                made.attr = json::RawValue{bid.attr};
                made.adomain = bid.adomain;
                made.cid = bid.cid;
                made.crid = bid.crid;
                made.impid = imp.id;
                made.price.value = terms.price(bid.price);
                made.nurl = fmt::format("{}{}?{}", base, kWinNoticePath, query);
                made.w = reply->width;
                made.h = reply->height;
                made.mtype = rtb::kBannerMarkup;
                seatbids.add(seats[named], std::move(made));
                first = first ? first : reply;
                filled.insert(reply->seatbid[seat].seat);
            }
        }
    }
    countRequest();
    if (!first) {
        response.status = 204;  // no bid, and no body
        return;
    }
    rtb::BidResponseOf<DisplayBid> body;
    body.bidid = first->bidid;
    body.id = terms.id;
    body.cur = terms.currency;
    body.seatbid = seatbids.take();
    sendJson(response, first->status, json::toJson(body));
}

// The configured bid a notice names: its id as configured, or as made unique for one reply ("ID-N").
const std::pair<std::string, double>* Bidder::configuredBid(const std::string& bidId) const {
    auto found = bidSeats_.find(bidId);
    const std::size_t dash = bidId.rfind('-');
    if (found == bidSeats_.end() && dash != std::string::npos && dash + 1 < bidId.size() &&
        bidId.find_first_not_of("0123456789", dash + 1) == std::string::npos) {
        found = bidSeats_.find(bidId.substr(0, dash));
    }
    return found == bidSeats_.end() ? nullptr : &found->second;
}

void Bidder::notice(const Request& request, bool win) {
    const std::optional<double> reported = openrtb::reportedPriceUsd(request, config_.rates);
    if (openrtb::isTestNotice(request)) {
        return;
    }
    const auto* bid = configuredBid(request.get_param_value("bid"));
    const double price = reported ? *reported : bid ? bid->second : 0;
    const std::lock_guard lock(mutex_);
    const auto count = [&](BidderCounts& counts) {
        ++(win ? counts.wins : counts.impressions);
        counts.unpriced += reported ? 0 : 1;
        counts.priceSum += win ? 0 : price;
    };
    count(counts_);
    if (bid) {
        count(seatCounts_.at(bid->first));
    }
}

BidderCounts Bidder::counts() const {
    const std::lock_guard lock(mutex_);
    return counts_;
}

std::map<std::string, BidderCounts> Bidder::seatCounts() const {
    const std::lock_guard lock(mutex_);
    return seatCounts_;
}

ordered_json Bidder::report() const {
    const BidderCounts counts = this->counts();
    return {{"wins", counts.wins},
            {"impressions", counts.impressions},
            {"unpriced", counts.unpriced},
            {"revenue", counts.revenue()}};
}

void Bidder::creative(const Request& request, Response& response) const {
    const auto found = creatives_.find(
        fmt::format("{}/{}/{}", request.matches[1].str(), request.matches[2].str(), request.matches[3].str()));
    if (found == creatives_.end()) {
        sendJson(response, 404, errorBody(fmt::format("no creative at {}", request.path)));
        return;
    }
    response.set_content(found->second, "image/png");
}

}  // namespace devserver
