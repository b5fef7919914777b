#pragma once

// The OpenRTB 2.6 bid response and the Native 1.2 response in it, as records of engine::json:
// what our native-ads client reads of a reply (leniently, as outside JSON) and what the local ad
// network writes. Only the members either side uses are declared.

#include "engine/json/json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace engine::nativeads::openrtb {

// A member that holds one of several types, read by its user: a bid's price (its text is kept as
// sent) and markup (a string holding the native response, or the object itself).
using json::RawValue;

struct NativeTitle {
    std::optional<std::string> text;

    static constexpr auto fields() { return std::tuple{json::field("text", &NativeTitle::text)}; }
};

struct NativeImage {
    std::optional<std::int64_t> type;  // 1 icon, 3 main image
    std::string url;
    std::optional<std::int64_t> w;
    std::optional<std::int64_t> h;

    static constexpr auto fields() {
        return std::tuple{json::field("type", &NativeImage::type), json::field("url", &NativeImage::url),
                          json::field("w", &NativeImage::w), json::field("h", &NativeImage::h)};
    }
};

struct NativeData {
    std::optional<std::int64_t> type;  // 1 sponsored by
    std::string value;

    static constexpr auto fields() {
        return std::tuple{json::field("type", &NativeData::type), json::field("value", &NativeData::value)};
    }
};

// One asset: a title, an image or a data asset.
struct NativeAsset {
    std::int64_t id = 0;
    std::optional<NativeTitle> title;
    std::optional<NativeImage> img;
    std::optional<NativeData> data;

    static constexpr auto fields() {
        return std::tuple{json::field("id", &NativeAsset::id), json::field("title", &NativeAsset::title),
                          json::field("img", &NativeAsset::img), json::field("data", &NativeAsset::data)};
    }
};

struct NativeLink {
    std::string url;
    std::vector<std::string> clicktrackers;

    static constexpr auto fields() {
        return std::tuple{json::field("url", &NativeLink::url),
                          json::field("clicktrackers", &NativeLink::clicktrackers)};
    }
};

struct NativeEventTracker {
    std::int64_t event = 0;   // 1 impression, 555 time in view
    std::int64_t method = 0;  // 1 image pixel
    std::string url;

    static constexpr auto fields() {
        return std::tuple{json::field("event", &NativeEventTracker::event),
                          json::field("method", &NativeEventTracker::method),
                          json::field("url", &NativeEventTracker::url)};
    }
};

struct NativeResponse {
    std::string ver;
    std::vector<NativeAsset> assets;
    std::optional<NativeLink> link;
    std::vector<NativeEventTracker> eventtrackers;
    std::vector<std::string> imptrackers;
    std::string privacy;

    static constexpr auto fields() {
        return std::tuple{json::field("ver", &NativeResponse::ver),
                          json::field("assets", &NativeResponse::assets),
                          json::field("link", &NativeResponse::link),
                          json::field("eventtrackers", &NativeResponse::eventtrackers),
                          json::field("imptrackers", &NativeResponse::imptrackers),
                          json::field("privacy", &NativeResponse::privacy)};
    }
};

struct Bid {
    std::string id;
    std::string impid;
    RawValue price;
    std::vector<std::string> adomain;
    std::vector<std::string> cat;
    std::string crid;
    std::optional<std::int64_t> mtype;
    RawValue adm;

    static constexpr auto fields() {
        return std::tuple{json::field("id", &Bid::id),       json::field("impid", &Bid::impid),
                          json::field("price", &Bid::price), json::field("adomain", &Bid::adomain),
                          json::field("cat", &Bid::cat),     json::field("crid", &Bid::crid),
                          json::field("mtype", &Bid::mtype), json::field("adm", &Bid::adm)};
    }
};

struct SeatBid {
    std::string seat;
    std::vector<Bid> bid;

    static constexpr auto fields() {
        return std::tuple{json::field("seat", &SeatBid::seat), json::field("bid", &SeatBid::bid)};
    }
};

struct BidResponse {
    std::string id;
    std::string cur;
    std::vector<SeatBid> seatbid;

    static constexpr auto fields() {
        return std::tuple{json::field("id", &BidResponse::id), json::field("cur", &BidResponse::cur),
                          json::field("seatbid", &BidResponse::seatbid)};
    }
};

}  // namespace engine::nativeads::openrtb
