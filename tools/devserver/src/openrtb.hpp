#pragma once

// What the bidder and the native network share of OpenRTB: the terms of a bid request, the
// currencies, the seats an impression names, unique bid ids and the prices their notices report.

#include "tools/devserver/config_file.hpp"
#include "tools/devserver/http_json.hpp"
#include "tools/devserver/http_message.hpp"

#include "engine/json/json.hpp"
#include "engine/nativeads/openrtb_records.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace devserver {
// The OpenRTB records the server shares with the native-ads client.
namespace rtb = engine::nativeads::openrtb;
}  // namespace devserver

namespace devserver::openrtb {

// The clearing price, replaced by whoever shows the ad; unreplaced it means "price unknown".
inline constexpr std::string_view kPriceMacro = "${AUCTION_PRICE}";
// A request that leaves less time than this gets no bid: the reply would come too late.
inline constexpr int kMinTmaxMilliseconds = 10;
// The largest clearing price a notice may report (CPM).
inline constexpr double kMaxReportedPrice = 1e6;

// Units of each currency per US dollar, by code; USD is 1 and is never configured.
using CurrencyRates = std::map<std::string, double, std::less<>>;

// A configuration's rates ({"EUR": 0.92, ...}), given under where: three capital letters each,
// positive and finite. Throws ConfigError naming the key at fault.
CurrencyRates checkedRates(const std::map<std::string, engine::json::RawValue>& given, std::string_view where);

// What both services read of a bid request besides its impressions.
struct AuctionTerms {
    std::string id;
    std::string currency;           // the first of cur with a rate, USD without cur; empty: none
    double perUsd = 1;              // the currency's rate
    std::vector<std::string> badv;  // lower case
    std::vector<std::string> bcat;
    bool test = false;
    std::optional<std::int64_t> tmax;  // milliseconds

    // Bids may be made: in a currency with a rate, with the time to send them.
    [[nodiscard]] bool answerable() const;
    // A bid for an advertiser of one of adomain, or of a category of cat, that the request blocks.
    [[nodiscard]] bool blocks(const std::vector<std::string>& adomain, const std::vector<std::string>& cat) const;
    // A configured USD price in the auction's currency.
    [[nodiscard]] double price(double usd) const;
    // The query parameters of every notice of the auction's bids: "cur=EUR", then "&test=1" for a test.
    [[nodiscard]] std::string noticeQuery() const;
};

// The request body's terms. BadRequest when it is no bid request (no id, no imp array of 1 to
// kMaxImpressions entries, which is refused unread) or a member it has is of the wrong form.
AuctionTerms readAuction(const ordered_json& request, const CurrencyRates& rates);

// The 400 for a member of a request read as engine::json reads requests, naming it from the bid
// request's top ("bid request's imp[0].banner.w: expected ..."); within is where the read began
// ("imp[0].native.request" for markup a member holds), empty for the request itself.
BadRequest refusedMember(const engine::json::ReadError& error, std::string_view within = {});

// A bid request's impressions, each as ImpRecord: an rtb::Imp that declares only the members its
// service reads, so a member it doesn't read never refuses a request.
template <class ImpRecord>
struct ImpressionsOf {
    std::vector<ImpRecord> imp;

    static constexpr auto fields() { return std::tuple{engine::json::field("imp", &ImpressionsOf::imp)}; }
};

// BadRequest naming imp[index] when it has no id.
void requireId(const rtb::Imp& imp, std::size_t index);

// The impressions of a request that readAuction took. BadRequest for a member of the wrong form or
// an impression without an id.
template <class ImpRecord>
std::vector<ImpRecord> readImpressions(const ordered_json& request) {
    std::vector<ImpRecord> imps;
    try {
        imps = engine::json::fromRequestJson<ImpressionsOf<ImpRecord>>(request).imp;
    } catch (const engine::json::ReadError& error) {
        throw refusedMember(error);
    }
    for (std::size_t i = 0; i < imps.size(); ++i) {
        requireId(imps[i], i);
    }
    return imps;
}

// The floor of impression imp[index] in USD (0 without one); nothing when its bidfloorcur has no
// rate. BadRequest for a floor below 0.
std::optional<double> floorInUsd(const rtb::Imp& imp, std::size_t index, const CurrencyRates& rates);

// Bidder codes past this many named by one impression get no bid.
inline constexpr std::size_t kMaxNamedSeats = 16;

// The seats that bid on an impression: the bidder codes it names (imp.ext.prebid.bidder, else
// imp.ext.bidder: objects keyed by code), in order, up to kMaxNamedSeats; without named codes the
// configured names. Seat i takes the bids of configured seat i modulo their number, so every named
// bidder bids.
std::vector<std::string> seatsFor(const rtb::Imp& imp, const std::vector<std::string>& configured);

// The seatbid array of a response: one entry per seat, in the order the seats first bid.
template <class BidRecord>
class SeatBids {
public:
    void add(const std::string& seat, BidRecord bid) {
        const auto [at, added] = indexOf_.try_emplace(seat, seats_.size());
        if (added) {
            seats_.push_back({seat, {}});
        }
        seats_[at->second].bid.push_back(std::move(bid));
    }
    [[nodiscard]] bool empty() const { return seats_.empty(); }
    [[nodiscard]] std::vector<rtb::SeatBidOf<BidRecord>> take() { return std::move(seats_); }

private:
    std::vector<rtb::SeatBidOf<BidRecord>> seats_;
    std::map<std::string, std::size_t, std::less<>> indexOf_;
};

// prefix, "-" and a number no other bid of this process has had.
std::string uniqueBidId(std::string_view prefix);

// Whether a notice belongs to a test auction's bid (its "test" parameter is 1).
[[nodiscard]] bool isTestNotice(const Request& request);

// The clearing price a notice reports in its "price" parameter, a number from 0 to
// kMaxReportedPrice, or one after a "$" (the standard macro with only "{AUCTION_PRICE}" replaced),
// in the currency of its "cur" parameter (USD without one), as USD. Nothing when the price is
// unknown: no parameter, or the macro unreplaced. BadRequest for any other price or currency.
std::optional<double> reportedPriceUsd(const Request& request, const CurrencyRates& rates);

}  // namespace devserver::openrtb
