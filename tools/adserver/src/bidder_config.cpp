/*
 * Reads the bidder's section of the config into a BidderConfig. fromJson goes through the "sizes"
 * object and readSize, readSeat and readBid each read one level below it, handing down the place
 * of their value for error messages and a default id where none is given. A ConfigError thrown at
 * one level passes through those above it, so a caller gets a whole config or none.
 */
#include "devserver/bidder_config.hpp"

#include "openrtb.hpp"

#include <fmt/format.h>

#include <regex>

namespace devserver {

namespace {

// The largest side of a banner; the kit decodes no larger image.
constexpr int kMaxSide = 4096;
constexpr std::size_t kMaxLabel = 40;

// fallbackId is used when the entry gives no id, and crid in turn falls back on the id: the second
// bid of seat "seat-0" becomes "seat-0-bid-1" with crid "seat-0-bid-1-creative". An id given as ""
// is refused by the check below, although the crid derived from it would not be empty.
BidConfig readBid(const ordered_json& value, const std::string& where, const std::string& fallbackId) {
    const ConfigReader in(value, where,
                          {"id", "adid", "cat", "attr", "adomain", "cid", "crid", "price", "label", "background"});
    BidConfig bid;
    bid.id = in.text("id", fallbackId);
    bid.adid = in.text("adid", "");
    bid.cat = in.textList("cat");
    bid.attr = in.array("attr");
    bid.adomain = in.textList("adomain");
    bid.cid = in.text("cid", "");
    bid.crid = in.text("crid", bid.id + "-creative");
    if (bid.id.empty() || bid.crid.empty()) {
        throw ConfigError(fmt::format("config: {} needs a non-empty \"id\" and \"crid\"", where));
    }
    bid.price = in.nonNegativeNumber("price", bid.price);
    bid.label = in.printableText("label", bid.label, kMaxLabel);
    bid.background = in.colour("background", bid.background);
    return bid;
}

SeatConfig readSeat(const ordered_json& value, const std::string& where, std::size_t index) {
    const ConfigReader in(value, where, {"seat", "bid"});
    SeatConfig seat;
    seat.seat = in.text("seat", fmt::format("seat-{}", index));
    const ordered_json& bids = in.array("bid");
    for (std::size_t i = 0; i < bids.size(); ++i) {
        seat.bid.push_back(
            readBid(bids[i], fmt::format("{}[{}]", in.pathOf("bid"), i), fmt::format("{}-bid-{}", seat.seat, i)));
    }
    return seat;
}

SizeConfig readSize(const std::string& size, const ordered_json& value, const std::string& where) {
    // At most four digits a side keeps std::stoi from overflowing, and a first digit of 1 to 9
    // leaves each size a single spelling. "0728x90" fails here; "5000x90" matches and fails on
    // kMaxSide.
    static const std::regex widthByHeight("([1-9][0-9]{0,3})x([1-9][0-9]{0,3})");
    std::smatch parts;
    if (!std::regex_match(size, parts, widthByHeight) || std::stoi(parts[1]) > kMaxSide ||
        std::stoi(parts[2]) > kMaxSide) {
        throw ConfigError(
            fmt::format("config: {} is not a banner size WIDTHxHEIGHT with sides from 1 to {} (for example 728x90)",
                        where, kMaxSide));
    }
    const ConfigReader in(value, where, {"status", "bidid", "seatbid"});
    SizeConfig reply;
    reply.width = std::stoi(parts[1]);
    reply.height = std::stoi(parts[2]);
    reply.status = in.status("status", reply.status);
    reply.bidid = in.text("bidid", fmt::format("response-{}", size));
    const ordered_json& seats = in.array("seatbid");
    for (std::size_t i = 0; i < seats.size(); ++i) {
        reply.seatbid.push_back(readSeat(seats[i], fmt::format("{}[{}]", in.pathOf("seatbid"), i), i));
    }
    return reply;
}

}  // namespace

BidderConfig BidderConfig::fromJson(const ordered_json& section) {
    const ConfigReader in(section, "bidder", {"sizes", "rates"});
    BidderConfig config;
    config.rates = openrtb::readRates(in, "rates");
    for (const auto& [size, reply] : in.object("sizes").items()) {
        config.sizes.emplace(size, readSize(size, reply, fmt::format("{}.{}", in.pathOf("sizes"), size)));
    }
    return config;
}

}  // namespace devserver
