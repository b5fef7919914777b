#include "tools/devserver/bidder_config.hpp"

#include "openrtb.hpp"

#include <fmt/format.h>

#include <map>
#include <optional>
#include <regex>
#include <tuple>
#include <vector>

namespace devserver {

namespace {

namespace json = engine::json;

// The largest side of a banner; the kit decodes no larger image.
constexpr int kMaxSide = 4096;
constexpr std::size_t kMaxLabel = 40;

struct BidEntry {
    std::optional<std::string> id;
    std::string adid;
    std::vector<std::string> cat;
    std::vector<json::RawValue> attr;
    std::vector<std::string> adomain;
    std::string cid;
    std::optional<std::string> crid;
    std::optional<NonNegativeNumber> price;
    std::optional<PrintableText<kMaxLabel>> label;
    std::optional<Colour> background;

    static constexpr auto fields() {
        return std::tuple{json::field("id", &BidEntry::id),           json::field("adid", &BidEntry::adid),
                          json::field("cat", &BidEntry::cat),         json::field("attr", &BidEntry::attr),
                          json::field("adomain", &BidEntry::adomain), json::field("cid", &BidEntry::cid),
                          json::field("crid", &BidEntry::crid),       json::field("price", &BidEntry::price),
                          json::field("label", &BidEntry::label),     json::field("background", &BidEntry::background)};
    }
};

struct SeatEntry {
    std::optional<std::string> seat;
    std::vector<BidEntry> bid;

    static constexpr auto fields() {
        return std::tuple{json::field("seat", &SeatEntry::seat), json::field("bid", &SeatEntry::bid)};
    }
};

struct SizeEntry {
    HttpStatus status;
    std::optional<std::string> bidid;
    std::vector<SeatEntry> seatbid;

    static constexpr auto fields() {
        return std::tuple{json::field("status", &SizeEntry::status), json::field("bidid", &SizeEntry::bidid),
                          json::field("seatbid", &SizeEntry::seatbid)};
    }
};

struct BidderEntry {
    std::map<std::string, SizeEntry> sizes;
    std::map<std::string, json::RawValue> rates;

    static constexpr auto fields() {
        return std::tuple{json::field("sizes", &BidderEntry::sizes), json::field("rates", &BidderEntry::rates)};
    }
};

BidConfig bidConfig(BidEntry entry, const std::string& where, const std::string& fallbackId) {
    BidConfig bid;
    bid.id = entry.id.value_or(fallbackId);
    bid.adid = std::move(entry.adid);
    bid.cat = std::move(entry.cat);
    for (json::RawValue& attr : entry.attr) {
        bid.attr.push_back(std::move(attr.value));
    }
    bid.adomain = std::move(entry.adomain);
    bid.cid = std::move(entry.cid);
    bid.crid = entry.crid.value_or(bid.id + "-creative");
    if (bid.id.empty() || bid.crid.empty()) {
        throw ConfigError(fmt::format("config: {} needs a non-empty \"id\" and \"crid\"", where));
    }
    if (entry.price) {
        bid.price = entry.price->value;
    }
    if (entry.label) {
        bid.label = std::move(entry.label->text);
    }
    if (entry.background) {
        bid.background = entry.background->rgb;
    }
    return bid;
}

SizeConfig sizeConfig(const std::string& size, SizeEntry entry, const std::string& where) {
    static const std::regex widthByHeight("([1-9][0-9]{0,3})x([1-9][0-9]{0,3})");
    std::smatch parts;
    if (!std::regex_match(size, parts, widthByHeight) || std::stoi(parts[1]) > kMaxSide ||
        std::stoi(parts[2]) > kMaxSide) {
        throw ConfigError(
            fmt::format("config: {} is not a banner size WIDTHxHEIGHT with sides from 1 to {} (for example 728x90)",
                        where, kMaxSide));
    }
    SizeConfig reply;
    reply.width = std::stoi(parts[1]);
    reply.height = std::stoi(parts[2]);
    reply.status = entry.status.code;
    reply.bidid = entry.bidid.value_or(fmt::format("response-{}", size));
    for (std::size_t i = 0; i < entry.seatbid.size(); ++i) {
        SeatEntry& seatEntry = entry.seatbid[i];
        SeatConfig seat;
        seat.seat = seatEntry.seat.value_or(fmt::format("seat-{}", i));
        for (std::size_t b = 0; b < seatEntry.bid.size(); ++b) {
            seat.bid.push_back(bidConfig(std::move(seatEntry.bid[b]),
                                         fmt::format("{}.seatbid[{}].bid[{}]", where, i, b),
                                         fmt::format("{}-bid-{}", seat.seat, b)));
        }
        reply.seatbid.push_back(std::move(seat));
    }
    return reply;
}

}  // namespace

BidderConfig BidderConfig::fromJson(const ordered_json& section) {
    BidderEntry entry = readConfig<BidderEntry>(section, "bidder");
    BidderConfig config;
    config.rates = openrtb::checkedRates(entry.rates, "bidder.rates");
    for (auto& [size, reply] : entry.sizes) {
        config.sizes.emplace(size, sizeConfig(size, std::move(reply), fmt::format("bidder.sizes.{}", size)));
    }
    return config;
}

}  // namespace devserver
