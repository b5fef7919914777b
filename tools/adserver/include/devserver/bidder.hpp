#pragma once

#include "devserver/bidder_config.hpp"
#include "devserver/route_module.hpp"

#include "devserver/http_message.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace devserver {

inline constexpr const char* kAuctionPath = "/openrtb2/auction";
inline constexpr const char* kWinNoticePath = "/bidder/win";
inline constexpr const char* kPixelPath = "/bidder/pixel";
// Followed by "/WIDTHxHEIGHT/SEAT/BID.png", the indexes of the seat and bid in the configuration.
inline constexpr const char* kCreativePath = "/bidder/creative";

// What the bidder has counted for one seat since it started.
struct BidderSeatCounts {
    std::uint64_t requests = 0;     // valid bid requests, each a request for every configured seat
    std::uint64_t fills = 0;        // of them, those the seat bid on
    std::uint64_t impressions = 0;  // impression pixels of the seat's bids
    double priceSum = 0;            // the CPM prices of those bids, added up

    double revenue() const { return priceSum / 1000; }  // in the reply's currency
};

// An OpenRTB 2 bidder for banners, answered from a BidderConfig: a valid bid request gets the
// configured seats and bids for each impression of a configured banner size, or 204 when none
// is; one that lacks a required field gets 400 naming it. Each bid's markup shows a creative and
// an impression pixel, and its win notice, pixel and creative are served here too, so a client
// never leaves 127.0.0.1. The creatives are drawn at construction; the counts are behind a lock.
class Bidder : public RouteModule {
public:
    explicit Bidder(BidderConfig config);

    void mount(Routes& routes) override;

    // Every configured seat, by name.
    std::map<std::string, BidderSeatCounts> seatCounts() const;

private:
    void auction(const Request& request, Response& response);
    void pixel(const Request& request, Response& response);
    void creative(const Request& request, Response& response) const;

    BidderConfig config_;
    std::map<std::string, std::string> creatives_;  // PNG bytes by "WIDTHxHEIGHT/SEAT/BID"
    std::string pixel_;
    const ServerAddress* address_ = nullptr;  // set by mount()
    // The seat and price of each bid id, its first configured bid, for the pixel's count.
    std::map<std::string, std::pair<std::string, double>> bidSeats_;

    mutable std::mutex mutex_;
    std::map<std::string, BidderSeatCounts> seatCounts_;  // an entry per seat from the start
};

}  // namespace devserver
