#pragma once

#include "tools/devserver/config_file.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace devserver {

// One bid of a seat. The markup, the win notice and the image addresses are the bidder's own.
struct BidConfig {
    std::string id;
    std::string adid;
    std::vector<std::string> cat;  // IAB content categories, matched against a request's bcat
    ordered_json attr = ordered_json::array();
    std::vector<std::string> adomain;
    std::string cid;
    std::string crid;    // never empty
    double price = 1.0;  // CPM, USD
    // How the creative looks: the label drawn above the size, on this background.
    std::string label = "DEMO AD";
    std::array<std::uint8_t, 3> background = {0x1f, 0x5f, 0xbf};  // red, green, blue
};

struct SeatConfig {
    std::string seat;
    std::vector<BidConfig> bid;
};

// What the bidder answers for an impression of one banner size.
struct SizeConfig {
    int width = 0;
    int height = 0;
    int status = 200;  // HTTP status of a reply with bids; the body is the same whatever it is
    std::string bidid;
    std::vector<SeatConfig> seatbid;  // none: no bid (204)
};

// What the bidder answers; the "bidder" section of the dev server's configuration
// (tools/devserver/README.md describes every key).
struct BidderConfig {
    std::map<std::string, SizeConfig> sizes;  // keyed "WIDTHxHEIGHT"
    // Units of each currency per USD, by code, for requests in other currencies; USD is 1.
    std::map<std::string, double, std::less<>> rates;

    // Throws ConfigError naming the key at fault.
    static BidderConfig fromJson(const ordered_json& section);
};

}  // namespace devserver
