#pragma once

#include "tools/devserver/bidder_config.hpp"
#include "tools/devserver/route_module.hpp"

#include "tools/devserver/http_message.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace devserver {

inline constexpr const char* kAuctionPath = "/openrtb2/auction";
inline constexpr const char* kWinNoticePath = "/bidder/win";
inline constexpr const char* kPixelPath = "/bidder/pixel";
inline constexpr const char* kBidderReportPath = "/bidder/report";
// Followed by "/WIDTHxHEIGHT/SEAT/BID.png", the indexes of the seat and bid in the configuration.
inline constexpr const char* kCreativePath = "/bidder/creative";

// What the bidder's notices have counted since it started, in all or for one seat; those of test
// auctions count nothing. A notice without a readable clearing price counts at the price of the
// configured bid it names, if it names one.
struct BidderCounts {
    std::uint64_t requests = 0;     // seats: valid bid requests, each a request for every configured seat
    std::uint64_t fills = 0;        // seats: of them, those the seat bid on
    std::uint64_t wins = 0;         // win notices
    std::uint64_t impressions = 0;  // impression pixels
    std::uint64_t unpriced = 0;     // notices of either kind whose clearing price was unknown
    double priceSum = 0;            // USD CPM clearing prices of the impressions, added up

    double revenue() const { return priceSum / 1000; }  // USD
};

// An OpenRTB 2 bidder for banners, answered from a BidderConfig: a valid bid request gets the
// configured bids of each banner impression of a configured size that pass its floor, currency and
// blocked lists, one seatbid per seat, or 204 when there is none; impressions of other formats are
// skipped, and a request that is no bid request gets 400 naming the field. Each bid's markup shows
// a creative and an impression pixel; its win notice, pixel and creative are served here too, so a
// client never leaves 127.0.0.1, and the notices are counted (GET /bidder/report), in all and per
// configured seat. The creatives are drawn at construction; the counts are behind a lock, so any
// thread may read them.
class Bidder : public RouteModule {
public:
    explicit Bidder(BidderConfig config);

    void mount(Routes& routes) override;

    BidderCounts counts() const;
    // Every configured seat's counts, by its configured name (a seat the request renames counts
    // under the configured one).
    std::map<std::string, BidderCounts> seatCounts() const;
    // The counts as GET /bidder/report answers them.
    ordered_json report() const;

private:
    void auction(const Request& request, Response& response);
    // Counts a win notice or an impression pixel at the price it reports.
    void notice(const Request& request, bool win);
    const std::pair<std::string, double>* configuredBid(const std::string& bidId) const;
    void creative(const Request& request, Response& response) const;

    BidderConfig config_;
    std::map<std::string, std::string> creatives_;  // PNG bytes by "WIDTHxHEIGHT/SEAT/BID"
    std::string pixel_;
    const ServerAddress* address_ = nullptr;  // set by mount()
    // The seat and USD price of each configured bid, by its configured id.
    std::map<std::string, std::pair<std::string, double>> bidSeats_;

    mutable std::mutex mutex_;
    BidderCounts counts_;
    std::map<std::string, BidderCounts> seatCounts_;  // an entry per configured seat from the start
};

}  // namespace devserver
