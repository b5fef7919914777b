#pragma once

#include "tools/devserver/config_file.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace devserver {

// Limits of what the network draws and serves, checked when the configuration is read.
inline constexpr int kMaxNativeImageSide = 2048;  // pixels, each side of a main image
inline constexpr int kMinNativeIconSize = 16;     // pixels a side; the client asks for at least this
inline constexpr int kMaxNativeIconSize = 512;
inline constexpr std::size_t kMaxNativeImages = 3;        // the main image assets 2, 5 and 6
inline constexpr std::size_t kMaxHeadlineLength = 90;     // characters; the title's length in the request
inline constexpr std::size_t kMaxSponsoredByLength = 40;  // characters; the data asset's length
inline constexpr std::size_t kMaxAdUnitIdLength = 100;
inline constexpr const char* kDefaultPrivacyUrl = "https://example.com/adchoices";

// A main image, drawn by the network: the label above the size, in a white frame.
struct NativeImageConfig {
    int width = 0;
    int height = 0;
    std::array<std::uint8_t, 3> background = {0x1f, 0x5f, 0xbf};  // red, green, blue
    std::string label = "NATIVE AD";
};

// The ad's square icon, drawn by the network: the label (a letter or two) on the background.
struct NativeIconConfig {
    int size = 64;  // pixels a side
    std::array<std::uint8_t, 3> background = {0x1f, 0x5f, 0xbf};
    std::string label = "AD";
};

// What the network answers for one ad unit: a native ad, or no fill.
struct NativeAdUnitConfig {
    bool noFill = false;
    std::string headline;
    std::vector<NativeImageConfig> images;  // 0 to kMaxNativeImages, in asset order
    NativeIconConfig icon;
    std::string sponsoredBy;           // empty: no sponsored-by asset
    double price = 1.0;                // CPM, USD
    std::vector<std::string> adomain;  // the advertiser's domains, matched against a request's badv
    std::vector<std::string> cat;      // IAB content categories, matched against a request's bcat
    // Opened on a click and on the AdChoices badge; http or https, "{BASE_URL}" expanded.
    std::string link;
    std::string privacy = kDefaultPrivacyUrl;
};

// What the native ad network answers; the "nativeNetwork" section of the dev server's
// configuration (tools/devserver/README.md describes every key).
struct NativeNetworkConfig {
    std::string seat = "native-network";
    std::map<std::string, NativeAdUnitConfig> adUnits;  // keyed by ad unit id
    // Units of each currency per USD, by code, for requests in other currencies; USD is 1.
    std::map<std::string, double, std::less<>> rates;

    // Throws ConfigError naming the key at fault.
    static NativeNetworkConfig fromJson(const ordered_json& section);
};

}  // namespace devserver
