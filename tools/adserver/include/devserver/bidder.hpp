#pragma once

#include "devserver/bidder_config.hpp"
#include "devserver/route_module.hpp"

#include "devserver/http_message.hpp"

#include <map>
#include <string>

namespace devserver {

inline constexpr const char* kAuctionPath = "/openrtb2/auction";
inline constexpr const char* kWinNoticePath = "/bidder/win";
inline constexpr const char* kPixelPath = "/bidder/pixel";
// Followed by "/WIDTHxHEIGHT/SEAT/BID.png", the indexes of the seat and bid in the configuration.
inline constexpr const char* kCreativePath = "/bidder/creative";

// An OpenRTB 2 bidder for banners, answered from a BidderConfig: a valid bid request gets the
// configured seats and bids for each impression of a configured banner size, or 204 when none
// is; one that lacks a required field gets 400 naming it. Each bid's markup shows a creative and
// an impression pixel, and its win notice, pixel and creative are served here too, so a client
// never leaves 127.0.0.1. The creatives are drawn at construction; read-only after that.
class Bidder : public RouteModule {
public:
    explicit Bidder(BidderConfig config);

    void mount(Routes& routes) override;

private:
    void auction(const Request& request, Response& response) const;
    void creative(const Request& request, Response& response) const;

    BidderConfig config_;
    std::map<std::string, std::string> creatives_;  // PNG bytes by "WIDTHxHEIGHT/SEAT/BID"
    std::string pixel_;
    const ServerAddress* address_ = nullptr;  // set by mount()
};

}  // namespace devserver
