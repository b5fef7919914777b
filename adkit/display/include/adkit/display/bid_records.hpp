#pragma once
// The OpenRTB 2 records of a billboard's bid exchange. Keys are the field names, written in
// declaration order; only the keys listed here are written or read.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/json/json.hpp"

namespace VorsaSdkScript::Display {

// A bid floor in US dollars. Written as a JSON integer when the amount is whole (0 as 0, 2 as 2),
// else as the shortest double (2.5 as 2.5); never read. A plain amount converts to it.
struct BidFloor {
    BidFloor(double amount = 0) : dollars(amount) {}
    double dollars;
};

}  // namespace VorsaSdkScript::Display

template <>
struct engine::json::Codec<VorsaSdkScript::Display::BidFloor> {
    static constexpr bool readable = false;
    static Value write(VorsaSdkScript::Display::BidFloor floor) {
        if (const std::optional<std::int64_t> whole = wholeNumber(floor.dollars)) return *whole;
        return floor.dollars;
    }
};

namespace VorsaSdkScript::Display {

namespace json = engine::json;

struct Banner {
    int w = 0;  // ad pixels
    int h = 0;
    static constexpr auto fields() { return std::tuple{json::field("w", &Banner::w), json::field("h", &Banner::h)}; }
};

struct Imp {
    std::string id;  // the slot's AdSlotId
    Display::Banner banner;
    Display::BidFloor bidfloor;  // rounded to 2 places
    std::string bidfloorcur;
    static constexpr auto fields() {
        return std::tuple{json::field("id", &Imp::id), json::field("banner", &Imp::banner),
                          json::field("bidfloor", &Imp::bidfloor), json::field("bidfloorcur", &Imp::bidfloorcur)};
    }
};

struct App {
    std::string bundle;  // the application identifier
    static constexpr auto fields() { return std::tuple{json::field("bundle", &App::bundle)}; }
};

struct Device {
    std::string ua;
    std::string ip;
    std::string os;
    static constexpr auto fields() {
        return std::tuple{json::field("ua", &Device::ua), json::field("ip", &Device::ip),
                          json::field("os", &Device::os)};
    }
};

struct RequestRTB {
    std::string id;  // the device's unique identifier, the same in every request
    std::vector<Imp> imp;
    Display::App app;
    Display::Device device;
    static constexpr auto fields() {
        return std::tuple{json::field("id", &RequestRTB::id), json::field("imp", &RequestRTB::imp),
                          json::field("app", &RequestRTB::app), json::field("device", &RequestRTB::device)};
    }
};

struct Bid {
    std::string id;
    std::string adid;
    std::vector<std::string> cat;
    std::string adm;  // the ad markup (HTML)
    std::string iurl;
    std::vector<json::Value> attr;
    std::vector<std::string> adomain;
    std::string cid;
    std::string crid;
    std::string impid;
    double price = 0;
    std::string nurl;  // win notice address
    int w = 0;
    int h = 0;
    static constexpr auto fields() {
        return std::tuple{json::field("id", &Bid::id),
                          json::field("adid", &Bid::adid),
                          json::field("cat", &Bid::cat),
                          json::field("adm", &Bid::adm),
                          json::field("iurl", &Bid::iurl),
                          json::field("attr", &Bid::attr),
                          json::field("adomain", &Bid::adomain),
                          json::field("cid", &Bid::cid),
                          json::field("crid", &Bid::crid),
                          json::field("impid", &Bid::impid),
                          json::field("price", &Bid::price),
                          json::field("nurl", &Bid::nurl),
                          json::field("w", &Bid::w),
                          json::field("h", &Bid::h)};
    }
};

struct Seatbid {
    std::string seat;
    std::vector<Bid> bid;
    static constexpr auto fields() {
        return std::tuple{json::field("seat", &Seatbid::seat), json::field("bid", &Seatbid::bid)};
    }
};

struct RTBResponse {
    std::string bidid;
    std::string id;
    std::string cur;
    std::vector<Seatbid> seatbid;
    static constexpr auto fields() {
        return std::tuple{json::field("bidid", &RTBResponse::bidid), json::field("id", &RTBResponse::id),
                          json::field("cur", &RTBResponse::cur), json::field("seatbid", &RTBResponse::seatbid)};
    }
};

// Declared with the bid records; no flow fills or reads it.
struct RequestAudioRTB {
    static constexpr auto fields() { return std::tuple{}; }
};

}  // namespace VorsaSdkScript::Display
