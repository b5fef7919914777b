/*
 * Turns the "nativeNetwork" section of the config into a NativeNetworkConfig, and throws
 * ConfigError with the place of the first value that breaks a rule. fromJson checks each ad unit's
 * id and gives its value to readAdUnit, which reads texts, images, icon and addresses through
 * helpers that each check one kind of value. The network builds paths, queries and images from the
 * result without checking again, so the limits kept here are the ones it depends on.
 */
#include "devserver/native_network_config.hpp"

#include "devserver/route_module.hpp"

#include "openrtb.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace devserver {

namespace {

constexpr std::size_t kMaxLabel = 40;
constexpr std::size_t kMaxIconLabel = 4;

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Characters of UTF-8 text (the JSON reader has already checked the encoding).
std::size_t characters(std::string_view text) {
    // Continuation bytes have the form 10xxxxxx and are skipped, so each character counts once by
    // its first byte: "é" is 0xC3 0xA9 and counts as 1.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

// Ad unit ids appear unescaped in the network's paths and queries.
bool isAdUnitId(std::string_view id) {
    // The ranges are spelled out so that the result doesn't depend on the locale. The network's
    // image and icon routes match this same set, so a character added here has to be added to
    // their patterns too.
    return !id.empty() && id.size() <= kMaxAdUnitIdLength && std::all_of(id.begin(), id.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
               c == '-' || c == '_' || c == '.' || c == '~';
    });
}

// An http or https address with a host, without spaces or control characters.
bool isWebUrl(std::string_view url) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (url.substr(0, scheme.size()) == scheme) {
            const std::string_view rest = url.substr(scheme.size());
            const bool clean = std::none_of(
                rest.begin(), rest.end(), [](char c) { return c == ' ' || isControl(static_cast<unsigned char>(c)); });
            return clean && !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
        }
    }
    return false;
}

// An absent optional text gives "", the same as one written as "". When required, both are errors.
// The length is counted in characters, not bytes.
std::string readAdText(const ConfigReader& in, std::string_view key, std::size_t maxLength, bool required) {
    if (!in.find(key)) {
        if (required) {
            throw ConfigError(fmt::format("config: {} is missing", in.pathOf(key)));
        }
        return "";
    }
    std::string text = in.text(key, "");
    const bool clean =
        std::none_of(text.begin(), text.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); });
    if (!clean || characters(text) > maxLength || (required && text.empty())) {
        throw ConfigError(fmt::format("config: {} must be {} to {} characters without control characters",
                                      in.pathOf(key), required ? 1 : 0, maxLength));
    }
    return text;
}

std::string readUrl(const ConfigReader& in, std::string_view key, std::string fallback, bool required) {
    if (!in.find(key)) {
        if (required) {
            throw ConfigError(fmt::format("config: {} is missing", in.pathOf(key)));
        }
        return fallback;
    }
    std::string url = in.text(key, "");
    // The address the server will have is unknown until it listens; any port checks the same.
    const ServerAddress placeholder;
    if (!isWebUrl(placeholder.expand(url))) {
        throw ConfigError(
            fmt::format("config: {} must be an http:// or https:// address (\"{}\" for this server), not \"{}\"",
                        in.pathOf(key), kBaseUrlMacro, url));
    }
    // Returned as written, with the macro still in it; the expanded form above serves only the
    // check, since its address is not the real one.
    return url;
}

int readSide(const ConfigReader& in, std::string_view key, int fallback, int min, int max, bool required) {
    // A required side must be present, so its fallback is never used. For an optional one the
    // fallback goes through the range check like a given value.
    if (!in.find(key) && required) {
        throw ConfigError(fmt::format("config: {} is missing", in.pathOf(key)));
    }
    const int side = in.integer(key, fallback);
    if (side < min || side > max) {
        throw ConfigError(
            fmt::format("config: {} must be from {} to {} pixels, not {}", in.pathOf(key), min, max, side));
    }
    return side;
}

NativeImageConfig readImage(const ordered_json& value, const std::string& where) {
    const ConfigReader in(value, where, {"width", "height", "background", "label"});
    NativeImageConfig image;
    // The 0 is only a filler for the fallback: a missing side throws, and a written 0 is below the
    // minimum of 1.
    image.width = readSide(in, "width", 0, 1, kMaxNativeImageSide, true);
    image.height = readSide(in, "height", 0, 1, kMaxNativeImageSide, true);
    image.background = in.colour("background", image.background);
    image.label = in.printableText("label", image.label, kMaxLabel);
    return image;
}

NativeIconConfig readIcon(const ordered_json& value, const std::string& where) {
    const ConfigReader in(value, where, {"size", "background", "label"});
    NativeIconConfig icon;
    icon.size = readSide(in, "size", icon.size, kMinNativeIconSize, kMaxNativeIconSize, false);
    icon.background = in.colour("background", icon.background);
    icon.label = in.printableText("label", icon.label, kMaxIconLabel);
    return icon;
}

// A unit with "noFill": true needs nothing else; what it has is still checked.
NativeAdUnitConfig readAdUnit(const ordered_json& value, const std::string& where) {
    const ConfigReader in(
        value, where,
        {"noFill", "headline", "images", "icon", "sponsoredBy", "price", "adomain", "cat", "link", "privacy"});
    NativeAdUnitConfig unit;
    unit.noFill = in.boolean("noFill", false);
    // Only the headline and the link depend on this. The other members are optional for every unit
    // and keep their defaults when absent.
    const bool required = !unit.noFill;
    unit.headline = readAdText(in, "headline", kMaxHeadlineLength, required);
    // An ad may have no main image at all.
    if (in.find("images")) {
        const ordered_json& images = in.array("images");
        // The number is checked before any image is read, so a list that is too long is reported
        // as such and not by a fault in one of its entries.
        if (images.size() > kMaxNativeImages) {
            throw ConfigError(
                fmt::format("config: {} must hold 0 to {} images", in.pathOf("images"), kMaxNativeImages));
        }
        for (std::size_t i = 0; i < images.size(); ++i) {
            unit.images.push_back(readImage(images[i], fmt::format("{}[{}]", in.pathOf("images"), i)));
        }
    }
    if (in.find("icon")) {
        unit.icon = readIcon(in.object("icon"), in.pathOf("icon"));
    }
    unit.sponsoredBy = readAdText(in, "sponsoredBy", kMaxSponsoredByLength, false);
    unit.price = in.nonNegativeNumber("price", unit.price);
    unit.adomain = in.textList("adomain");
    unit.cat = in.textList("cat");
    unit.link = readUrl(in, "link", "", required);
    unit.privacy = readUrl(in, "privacy", unit.privacy, false);
    return unit;
}

}  // namespace

NativeNetworkConfig NativeNetworkConfig::fromJson(const ordered_json& section) {
    const ConfigReader in(section, "nativeNetwork", {"seat", "adUnits", "rates"});
    NativeNetworkConfig config;
    config.seat = in.text("seat", config.seat);
    config.rates = openrtb::readRates(in, "rates");
    for (const auto& [id, unit] : in.object("adUnits").items()) {
        const std::string where = fmt::format("{}.{}", in.pathOf("adUnits"), id);
        // The id is checked before the unit's contents, so an unusable id is what gets reported
        // even if the unit has errors of its own.
        if (!isAdUnitId(id)) {
            throw ConfigError(
                fmt::format("config: {} is not an ad unit id: 1 to {} letters, digits, '-', '_', '.' or '~'", where,
                            kMaxAdUnitIdLength));
        }
        config.adUnits.emplace(id, readAdUnit(unit, where));
    }
    return config;
}

}  // namespace devserver
