#include "devserver/bidder_config.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <regex>

namespace devserver {

namespace {

// The largest side of a banner; the kit decodes no larger image.
constexpr int kMaxSide = 4096;
constexpr std::size_t kMaxLabel = 40;

double readPrice(const ConfigReader& in, double fallback) {
    const ordered_json* value = in.find("price");
    if (!value) {
        return fallback;
    }
    if (!value->is_number() || !std::isfinite(value->get<double>()) || value->get<double>() < 0) {
        throw ConfigError(fmt::format("config: {} must be a number of at least 0", in.pathOf("price")));
    }
    return value->get<double>();
}

std::string readLabel(const ConfigReader& in, std::string fallback) {
    std::string label = in.text("label", std::move(fallback));
    const bool printable = std::all_of(label.begin(), label.end(), [](char c) { return c >= ' ' && c <= '~'; });
    if (!printable || label.size() > kMaxLabel) {
        throw ConfigError(
            fmt::format("config: {} must be at most {} printable ASCII characters", in.pathOf("label"), kMaxLabel));
    }
    return label;
}

void readColour(const ConfigReader& in, std::array<std::uint8_t, 3>& colour) {
    const ordered_json* value = in.find("background");
    if (!value) {
        return;
    }
    static const std::regex hexColour("#[0-9A-Fa-f]{6}");
    const std::string text = expectText(*value, in.pathOf("background"));
    if (!std::regex_match(text, hexColour)) {
        throw ConfigError(
            fmt::format("config: {} must be a colour \"#RRGGBB\", not \"{}\"", in.pathOf("background"), text));
    }
    for (std::size_t i = 0; i < colour.size(); ++i) {
        const char* first = text.data() + 1 + 2 * i;
        std::from_chars(first, first + 2, colour[i], 16);
    }
}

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
    bid.crid = in.text("crid", "");
    bid.price = readPrice(in, bid.price);
    bid.label = readLabel(in, bid.label);
    readColour(in, bid.background);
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
    static const std::regex widthByHeight("([1-9][0-9]{0,3})x([1-9][0-9]{0,3})");
    std::smatch parts;
    if (!std::regex_match(size, parts, widthByHeight) || std::stoi(parts[1]) > kMaxSide ||
        std::stoi(parts[2]) > kMaxSide) {
        throw ConfigError(
            fmt::format("config: {} is not a banner size WIDTHxHEIGHT with sides from 1 to {} (for example 728x90)",
                        where, kMaxSide));
    }
    const ConfigReader in(value, where, {"status", "bidid", "cur", "seatbid"});
    SizeConfig reply;
    reply.width = std::stoi(parts[1]);
    reply.height = std::stoi(parts[2]);
    reply.status = in.status("status", reply.status);
    reply.bidid = in.text("bidid", fmt::format("response-{}", size));
    reply.cur = in.text("cur", reply.cur);
    const ordered_json& seats = in.array("seatbid");
    for (std::size_t i = 0; i < seats.size(); ++i) {
        reply.seatbid.push_back(readSeat(seats[i], fmt::format("{}[{}]", in.pathOf("seatbid"), i), i));
    }
    return reply;
}

}  // namespace

BidderConfig BidderConfig::fromJson(const ordered_json& section) {
    const ConfigReader in(section, "bidder", {"sizes"});
    BidderConfig config;
    for (const auto& [size, reply] : in.object("sizes").items()) {
        config.sizes.emplace(size, readSize(size, reply, fmt::format("{}.{}", in.pathOf("sizes"), size)));
    }
    return config;
}

}  // namespace devserver
