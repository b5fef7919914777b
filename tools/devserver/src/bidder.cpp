/*
 * Runs banner auctions from a BidderConfig and counts what becomes of the bids. The constructor
 * draws the images and indexes bid ids and seats, so handlers only read those tables; the counters
 * change afterwards, under mutex_. auction() matches each impression's sizes to the configuration
 * and sends bids whose markup and win notice lead back to this server. Those URLs carry the bid
 * id, by which notice() finds the configured bid and credits its seat. mount() must come first, as
 * auction() needs the address it stores.
 */
#include "tools/devserver/bidder.hpp"

#include "creative_image.hpp"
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

// The members of an impression the bidder reads.
struct BannerImp : rtb::Imp {
    static constexpr auto fields() {
        using I = BannerImp;
        return std::tuple{json::field("id", &I::id), json::field("banner", &I::banner),
                          json::field("bidfloor", &I::bidfloor), json::field("bidfloorcur", &I::bidfloorcur),
                          json::field("ext", &I::ext)};
    }
};

// What the bidder makes of one impression of a bid request.
struct Impression {
    // Points into the vector auction() read the request into, which must stay alive and unresized
    // while this is in use.
    const BannerImp* read = nullptr;
    std::vector<std::string> sizes;  // "WIDTHxHEIGHT": banner.w and banner.h, then banner.format
    std::optional<double> floorUsd;  // nothing: a floor in a currency without a rate
};

// "WIDTHxHEIGHT" of a banner or format entry; nothing when it gives neither side. where() names it.
template <class Sized, class Where>
std::optional<std::string> sizeOf(const Sized& sized, const Where& where) {
    if (!sized.w && !sized.h) {
        return std::nullopt;
    }
    // One side alone is an error, not a skip: w 300 without h in the first impression's banner
    // gives the message imp[0].banner has no "h" to go with the other side. where is a callable so
    // that the name is formatted only here.
    if (!sized.w || !sized.h) {
        throw BadRequest(fmt::format("{} has no \"{}\" to go with the other side", where(), sized.w ? "h" : "w"));
    }
    return fmt::format("{}x{}", *sized.w, *sized.h);
}

// An impression without a banner (native, video, audio) has no sizes: it is skipped.
Impression readImpression(const BannerImp& imp, std::size_t index, const openrtb::CurrencyRates& rates) {
    Impression impression{&imp, {}, openrtb::floorInUsd(imp, index, rates)};
    if (!imp.banner) {
        return impression;
    }
    // The banner's own size goes in before its formats; auction() takes the first configured one,
    // so this order is a preference.
    if (auto size = sizeOf(*imp.banner, [&] { return fmt::format("imp[{}].banner", index); })) {
        impression.sizes.push_back(std::move(*size));
    }
    if (!imp.banner->format) {
        return impression;
    }
    const std::vector<rtb::Format>& formats = *imp.banner->format;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (auto size = sizeOf(formats[i], [&] { return fmt::format("imp[{}].banner.format[{}]", index, i); })) {
            impression.sizes.push_back(std::move(*size));
        }
    }
    return impression;
}

// Percent-encodes all but the unreserved characters, for a query value or a path segment.
std::string urlEncode(std::string_view text) {
    std::string encoded;
    for (const char c : text) {
        // std::isalnum is undefined for most negative values, which a plain char can hold for
        // UTF-8 bytes. "a é" becomes "a%20%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            encoded += fmt::format("%{:02X}", byte);
        }
    }
    return encoded;
}

// For text content and double-quoted attributes; a single quote passes unchanged. Each input
// character is handled once, so the ampersand of an added entity isn't escaped again.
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

// Both the key of an image and its path below kCreativePath: "300x250/0/1" is the second bid of
// the first seat for that size. The constructor, auction() and creative() must agree on this form.
std::string creativeKey(std::string_view size, std::size_t seat, std::size_t bid) {
    return fmt::format("{}/{}/{}", size, seat, bid);
}

}  // namespace

Bidder::Bidder(BidderConfig config) : config_(std::move(config)), pixel_(transparentPixelPng()) {
    for (const auto& [size, reply] : config_.sizes) {
        for (std::size_t seat = 0; seat < reply.seatbid.size(); ++seat) {
            // try_emplace keeps what is there: a seat that bids for several sizes has one set of
            // counts, and a bid id used twice keeps its first seat and price for notices.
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
    const std::vector<BannerImp> read = openrtb::readImpressions<BannerImp>(json);
    std::vector<Impression> imps;
    // All impressions are read before anything is counted, so a request refused here with a 400
    // leaves the counts alone.
    for (std::size_t i = 0; i < read.size(); ++i) {
        imps.push_back(readImpression(read[i], i, config_.rates));
    }
    std::set<std::string> filled;  // the configured seats that bid
    // Adds one request to each configured seat, even one without a bid for the sizes asked, and at
    // most one fill, since filled is a set: if A bids three times and B not at all, both gain a
    // request and A one fill. The lock is held only here, not while the bids are built.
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
        // The first offered size that is configured wins: of 320x50, 300x250 and 728x90 with only
        // the last two configured, 300x250 is bid on.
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
        const std::vector<std::string> seats = openrtb::seatsFor(*imp.read, configured);
        const std::string& impId = *imp.read->id;
        for (std::size_t named = 0; named < seats.size(); ++named) {
            // There may be more names than configured seats, so the index wraps: with two
            // configured, names 0, 1 and 2 get the bids of seats 0, 1 and 0.
            const std::size_t seat = named % reply->seatbid.size();
            for (std::size_t index = 0; index < reply->seatbid[seat].bid.size(); ++index) {
                const BidConfig& bid = reply->seatbid[seat].bid[index];
                // Compared in USD, before conversion to the reply's currency; a bid equal to the
                // floor passes.
                if (bid.price < *imp.floorUsd || terms.blocks(bid.adomain, bid.cat)) {
                    continue;
                }
                const std::string bidId = openrtb::uniqueBidId(bid.id);
                // Shared by the pixel and the win notice. The ids are percent-encoded, but the
                // price macro stays as it is, since the client must find it verbatim to substitute
                // the price.
                const std::string query = fmt::format("bid={}&imp={}&{}&price={}", urlEncode(bidId), urlEncode(impId),
                                                      terms.noticeQuery(), openrtb::kPriceMacro);
                const std::string creativeUrl =
                    fmt::format("{}{}/{}.png", base, kCreativePath, creativeKey(size, seat, index));
                // The second image, 1x1, is the impression tracker: loading it calls notice().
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
                made.impid = impId;
                made.price.value = terms.price(bid.price);
                made.nurl = fmt::format("{}{}?{}", base, kWinNoticePath, query);
                made.w = reply->width;
                made.h = reply->height;
                made.mtype = rtb::kBannerMarkup;
                seatbids.add(seats[named], std::move(made));
                // A response has one bidid and one HTTP status even with several impressions, so
                // the first size bid on supplies them.
                first = first ? first : reply;
                // The configured name, not seats[named], because countRequest looks up the keys of
                // seatCounts_, which come from the configuration.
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
    // The whole id is tried first, so a configured "top-2" is found as itself, while "top-2-7"
    // loses its last part and leads to "top-2". A suffix that is empty or not all digits isn't cut
    // off. The pointer stays valid because bidSeats_ is filled in the constructor and not changed
    // afterwards.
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
    // The reported price, else the configured one, else 0 for an unknown bid. A pixel call without
    // a price for a bid configured at 2.50 adds 2.50 to priceSum and one to unpriced.
    const double price = reported ? *reported : bid ? bid->second : 0;
    const std::lock_guard lock(mutex_);
    const auto count = [&](BidderCounts& counts) {
        ++(win ? counts.wins : counts.impressions);
        counts.unpriced += reported ? 0 : 1;
        // A win adds no price, or a bid that both wins and is shown would count twice in the
        // revenue.
        counts.priceSum += win ? 0 : price;
    };
    count(counts_);
    // An unknown bid counts in the totals only, so they can exceed the sum of the seats. at()
    // finds the seat, since the constructor gives each seat in bidSeats_ an entry.
    if (bid) {
        count(seatCounts_.at(bid->first));
    }
}

BidderCounts Bidder::counts() const {
    const std::lock_guard lock(mutex_);
    return counts_;
}

// A copy made under the lock, so the caller can go through it while notices keep counting.
// Requests and fills are counted per seat only, not in counts().
std::map<std::string, BidderCounts> Bidder::seatCounts() const {
    const std::lock_guard lock(mutex_);
    return seatCounts_;
}

ordered_json Bidder::report() const {
    // One copy for all four figures, so they belong to the same moment.
    const BidderCounts counts = this->counts();
    return {{"wins", counts.wins},
            {"impressions", counts.impressions},
            {"unpriced", counts.unpriced},
            {"revenue", counts.revenue()}};
}

void Bidder::creative(const Request& request, Response& response) const {
    // The path's digits are looked up as text, so seat "00" finds nothing even where seat "0" has
    // an image.
    const auto found = creatives_.find(
        fmt::format("{}/{}/{}", request.matches[1].str(), request.matches[2].str(), request.matches[3].str()));
    if (found == creatives_.end()) {
        sendJson(response, 404, errorBody(fmt::format("no creative at {}", request.path)));
        return;
    }
    response.set_content(found->second, "image/png");
}

}  // namespace devserver
