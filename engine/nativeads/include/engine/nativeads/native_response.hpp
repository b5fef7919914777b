#pragma once
// The wire format of the native-ads client, as pure functions: the OpenRTB 2.6 bid request it
// sends, and the reader of the ad network's reply (a bid response whose bid carries OpenRTB
// Native 1.2 markup). No network, no engine: any thread may call them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/device_info.hpp"
#include "engine/nativeads/native_ads.hpp"

namespace engine::nativeads {

// What the bid request tells the network besides the ad unit.
struct BidRequestFacts {
    std::string requestId;      // 16 lowercase hex digits
    std::string transactionId;  // source.tid, fresh for each request
    std::string adUnitId;
    std::string networkUrl;  // where the request goes: imp.secure is 1 when it is https
    std::string bundle, appName, appVersion;
    std::string userAgent;
    std::string ip;   // empty: not sent; with a ':' it goes as device.ipv6
    std::string ifa;  // sent only while tracking is not limited
    DeviceFacts device;
    int screenWidth = 0, screenHeight = 0;
    long long tmaxMs = 0;  // the client's deadline for the reply; 0: not sent
    bool test = false;
    Privacy privacy;  // the player's choice of personalised ads already folded into limitAdTracking
};

// OpenRTB's device type of a personal computer, the kind of device this build runs on.
inline constexpr int kDeviceTypePersonalComputer = 2;

// The bid request's JSON text.
[[nodiscard]] std::string bidRequestBody(const BidRequestFacts& facts);
// The Native 1.2 request carried as a string inside the bid request.
[[nodiscard]] std::string nativeRequestText();

// The most image assets (main images and icon) an ad may list: the request asks for four. Markup
// that lists more is refused.
inline constexpr std::size_t kMaxImageAssets = 8;
// The longest headline and advertiser the request asks for, in characters; longer ones are cut
// there. And the most trackers of one kind (click, impression, view) an ad is sent with; those
// listed past it are left out, so an ad cannot have the client send a flood of requests.
inline constexpr std::size_t kMaxHeadlineCharacters = 90;
inline constexpr std::size_t kMaxAdvertiserCharacters = 40;
inline constexpr std::size_t kMaxTrackersPerKind = 16;

// A native ad as its markup describes it, before its images are downloaded. Every url here is
// http or https; trackers already carry the bid's price in place of ${AUCTION_PRICE}.
struct NativeMarkup {
    std::string headline;
    std::string advertiser;              // empty when the ad has none
    std::vector<std::string> imageUrls;  // main images, in asset order
    std::string iconUrl;                 // empty when the ad has none
    std::string linkUrl;                 // empty when missing or not http(s)
    std::string privacyUrl;              // empty when missing or not http(s)
    std::vector<std::string> clickTrackers;
    std::vector<std::string> impressionTrackers;
    std::vector<std::string> viewTrackers;  // still holding {VIEW_MS}
    std::string priceText;                  // the price as sent, e.g. "1.5"
    AdValue value;                          // what an impression earns
};

// The reading of a reply: an ad, or why there is none (no fill included).
struct [[nodiscard]] BidReplyReading {
    bool ok = false;
    LoadAdError error;  // when !ok
    NativeMarkup ad;    // when ok
};

// Reads the network's reply to a bid request: its HTTP status and body. Never throws; every
// message is free of control characters.
BidReplyReading readBidReply(std::int64_t status, std::string_view body);

}  // namespace engine::nativeads
